// The Windows headers with the window manager's part, for the two backends
// built on the system's message queues (the thread queue and the notice
// window). Its macros that would rename our own PostThreadMessage and
// PeekMessage to the system's wide functions are taken back.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef PostThreadMessage
#undef PeekMessage

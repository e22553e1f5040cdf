// The Windows headers as the platform's *_win32.cpp backends include them:
// the kernel's services only. The window manager's part (winuser.h) is left
// out because its macros would rename our own PostThreadMessage and
// PeekMessage to their wide variants.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOUSER
#define NOUSER
#endif
#include <windows.h>

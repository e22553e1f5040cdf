// The window's state word: what the window is doing right now. Every control's
// enabling is derived from these flags alone (see action_state.h).
#pragma once

#include <cstdint>

namespace lcdpic::window {

using TState = std::uint16_t;

inline constexpr TState sfNodeFocused = 0x0001;   // a list row is focused
inline constexpr TState sfSending = 0x0002;       // a download run is in progress
inline constexpr TState sfPortOpen = 0x0004;      // the port is open
inline constexpr TState sfListEmpty = 0x0008;     // the picture list is empty
inline constexpr TState sfLastFocused = 0x0010;   // the focused row is the last row
inline constexpr TState sfFirstFocused = 0x0020;  // the focused row is the first row
inline constexpr TState sfLcdSizeSet = 0x0040;    // a panel resolution has been chosen
// Some row is ticked: removing the ticked rows has something to remove,
// whether a row is focused or not (a freshly opened list has none).
inline constexpr TState sfRowTicked = 0x0080;
// The link test passed on the port as it is open now. No control depends
// on it: the link test stores or clears it without a refresh, closing or
// losing the port clears it, and the send action reads it when it runs.
inline constexpr TState sfLinkTested = 0x0100;
// Something can be undone: rows removed (剔除选中图片, Delete, 清空图片) or
// the ticks a change of resolution took.
inline constexpr TState sfUndoKept = 0x0200;

}  // namespace lcdpic::window

// The handle of a list row: a number the window gives each row it makes
// and resolves back to the row, wherever the row has moved meanwhile. A
// number is never given twice in one run of the window, so one that names a
// deleted row resolves to nothing. Rows are the window's alone: a download
// run names its rows by their place in the snapshot it was given, and the
// window turns that place back into the row through this handle.
#pragma once

#include <cstdint>

namespace lcdpic::window {

enum class TRowId : std::uint64_t { None = 0 };

}  // namespace lcdpic::window

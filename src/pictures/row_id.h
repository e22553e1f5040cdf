// How the layers below the window name the list row that owns a file entry:
// a number the window gives each row it makes and resolves back to the row,
// wherever the row has moved meanwhile. A number is never given twice in one
// run, so one that names a deleted row resolves to nothing.
#pragma once

#include <cstdint>

namespace lcdpic::pictures {

enum class TRowId : std::uint64_t { None = 0 };

}  // namespace lcdpic::pictures

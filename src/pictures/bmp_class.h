// Which BMP entry class packs a given pixel format.
#pragma once

#include "pictures/bitmap.h"
#include "pictures/file_info.h"

namespace lcdpic::pictures {

// 16-bit bit fields with green 0x07E0, 24-bit, and 32-bit without masks have
// packers; every other format is a plain TBmpFile.
TFileClass BmpClassFor(const TPixelFormat& format);

}  // namespace lcdpic::pictures

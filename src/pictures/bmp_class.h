// Which BMP entry class packs a given pixel format, and how the kind is
// named for the operator.
#pragma once

#include <string>

#include "pictures/bitmap.h"
#include "pictures/file_info.h"

namespace lcdpic::pictures {

// 16-bit bit fields with green 0x07E0, 24-bit, and 32-bit without masks
// have classes of their own; every other format is a plain TBmpFile. Every
// class packs its pictures in their colours.
TFileClass BmpClassFor(const TPixelFormat& format);

// A BMP's kind in the window's file-type cell and on the command line.
struct TBmpKind {
  std::string Text;     // "24位BMP", "BMP 8位", "BMP 4位 RLE", "BMP 16位 5-5-5"
  std::string English;  // "24-bit BMP", "8-bit BMP", "4-bit BMP, run-length", "16-bit BMP 5-5-5"
};

// `stored`: the format as the file stores its pixels (run-length included,
// as the headers give it). Other 16- and 32-bit bit fields are named by
// their colour masks' widths, red first.
TBmpKind BmpKind(const TPixelFormat& stored);

}  // namespace lcdpic::pictures

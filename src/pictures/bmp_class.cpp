/*
 * Picks an entry class for a pixel format and names the format from that same choice. A format
 * with a class of its own gets a fixed name; any other is named by bit depth plus either
 * run-length or channel widths.
 */
#include "pictures/bmp_class.h"

#include <bit>

#include "pictures/payload_packing.h"

namespace lcdpic::pictures {
namespace {

// "5-6-5": how many bits red, green and blue have.
std::string ChannelWidths(const TPixelFormat& format) {
  return std::to_string(std::popcount(format.RedMask)) + "-" + std::to_string(std::popcount(format.GreenMask)) +
         "-" + std::to_string(std::popcount(format.BlueMask));
}

}  // namespace

TFileClass BmpClassFor(const TPixelFormat& format) {
  switch (format.BitsPerPixel) {
    case 16:
      // A 16-bit format gets its own class only when the file gave masks and the green mask is the
      // RGB565 one. A 16-bit file without masks falls to the plain class.
      return (format.Compression == kBiBitFields && format.GreenMask == kRgb565GreenMask) ? TFileClass::BmpFile16
                                                                                       : TFileClass::BmpFile;
    case 24:
      return TFileClass::BmpFile24;
    case 32:
      // A 32-bit file that gives masks takes the plain class, even when those masks equal the
      // defaults.
      return format.Compression == kBiRgb ? TFileClass::BmpFile32 : TFileClass::BmpFile;
    default:
      return TFileClass::BmpFile;
  }
}

TBmpKind BmpKind(const TPixelFormat& stored) {
  switch (BmpClassFor(stored)) {
    case TFileClass::BmpFile16:
      return {"16位BMP", "16-bit BMP"};
    case TFileClass::BmpFile24:
      return {"24位BMP", "24-bit BMP"};
    case TFileClass::BmpFile32:
      return {"32位BMP", "32-bit BMP"};
    default:
      break;
  }
  const std::string bits = std::to_string(stored.BitsPerPixel);
  TBmpKind kind{"BMP " + bits + "位", bits + "-bit BMP"};
  // For example, 8-bit RLE gives "BMP 8位 RLE" and "8-bit BMP, run-length", while 16-bit masks
  // 0x7C00, 0x03E0 and 0x001F add "5-5-5".
  if (stored.Compression == kBiRle8 || stored.Compression == kBiRle4) {
    kind.Text += " RLE";
    kind.English += ", run-length";
  } else if (stored.BitsPerPixel == 16 || stored.BitsPerPixel == 32) {
    const std::string widths = ChannelWidths(stored);
    kind.Text += " " + widths;
    kind.English += " " + widths;
  }
  return kind;
}

}  // namespace lcdpic::pictures

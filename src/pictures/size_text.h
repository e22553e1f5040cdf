// The size text of the file-size cell: "0B", "1.13K", "1.37M", "1.02E3K".
//
// Below 1024 bytes the count itself; then kibibytes or mebibytes with three
// significant digits, halves rounded up on the exact quotient, trailing
// zeros dropped, and scientific form once the rounded value reaches 1000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lcdpic::pictures {

// With the decimal separator of the current C locale (LC_NUMERIC).
std::string GetSizeText(std::int64_t bytes);
// With a given separator, for callers and tests that fix it.
std::string GetSizeText(std::int64_t bytes, std::string_view decimalSeparator);

// The pixel-size text of a picture, "800 X 480": what the window compares
// with its panel resolution.
std::string PixelSizeText(std::int32_t width, std::int32_t height);

}  // namespace lcdpic::pictures

// Writes small 24-bit BMP files for tests, so the pictures sent are real
// files read by the pictures layer, with colours the test chooses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lcdpic::testing {

struct TRgb {
  std::uint8_t R, G, B;
};

// Bottom-up rows, each padded to 4 bytes, as most BMP writers store them.
inline void WriteBmp24(const std::filesystem::path& path, int width, int height,
                       const std::function<TRgb(int x, int y)>& pixel) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride) * height;
  std::vector<std::uint8_t> file(54 + imageSize, 0);
  auto put32 = [&file](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;   // planes
  file[28] = 24;  // bits per pixel
  put32(34, imageSize);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &file[54 + static_cast<std::size_t>(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const TRgb rgb = pixel(x, y);
      row[3 * x] = rgb.B;
      row[3 * x + 1] = rgb.G;
      row[3 * x + 2] = rgb.R;
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

// A pattern in which neighbouring pixels differ, so a lost, doubled or
// shifted byte shows.
inline TRgb Gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 3 + x * 7),
          static_cast<std::uint8_t>(x ^ y)};
}

}  // namespace lcdpic::testing

// Picture files written for the window tests: real BMP and JPEG files of a
// panel's size, built byte by byte or with libjpeg, in a private folder.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "jpeg_writer.h"
#include "temp_dir.h"

namespace lcdpic::window::testing {

class TPictureFiles {
 public:
  // A 24-bit BMP with the builder's gradient.
  QString Bmp24(const std::string& name, int width, int height) const {
    lcdpic::testing::TBmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.Rows = lcdpic::testing::GradientRows24(width, height);
    return Write(name, lcdpic::testing::BuildBmp(layout));
  }

  // A 24-bit BMP of one colour.
  QString SolidBmp24(const std::string& name, int width, int height, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue) const {
    lcdpic::testing::TBmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {blue, green, red});
    layout.Rows.assign(static_cast<std::size_t>(height), row);
    return Write(name, lcdpic::testing::BuildBmp(layout));
  }

  // Any other file: its bytes as given.
  QString Other(const std::string& name, const std::vector<std::uint8_t>& bytes = {'x'}) const {
    return Write(name, bytes);
  }

  QString Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    return QString::fromStdString(FDir.Write(name, bytes));
  }

  QString Folder() const { return QString::fromStdString(FDir.Path().string()); }

 private:
  lcdpic::testing::TTempDir FDir;
};

}  // namespace lcdpic::window::testing

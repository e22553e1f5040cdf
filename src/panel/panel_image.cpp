/*
 * Converts panel memory, two bytes per pixel with the high byte first, into a Qt RGB16 image of
 * the panel's size.
 */
#include "panel/panel_image.h"

#include <QtEndian>

namespace lcdpic::panel {

QImage PanelImage(const std::vector<std::uint8_t>& memory, protocol::TLcdSize panel) {
  QImage image(panel.Width, panel.Height, QImage::Format_RGB16);
  image.fill(Qt::black);
  const std::size_t rowBytes = static_cast<std::size_t>(panel.Width) * 2;
  for (int y = 0; y < panel.Height; ++y) {
    const std::size_t rowStart = static_cast<std::size_t>(y) * rowBytes;
    // A partly received row is not drawn. At 320 wide a row takes 640 bytes, so 1000 bytes fill
    // only row 0 and every other row stays black.
    if (rowStart + rowBytes > memory.size()) break;
    auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
    for (int x = 0; x < panel.Width; ++x) row[x] = qFromBigEndian<quint16>(memory.data() + rowStart + 2 * x);
  }
  return image;
}

}  // namespace lcdpic::panel

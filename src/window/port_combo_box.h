// The port chooser. Port names are device paths, and what tells them apart
// is their end ("…/ttyUSB0", "…/lcdpic-board"): the box shows the chosen name
// cut at the left when it must, while its text stays the whole path that the
// port is opened with. The list that drops down is as wide as the longest
// path. Ports come and go (an adapter plugged in, an emulator started), so
// the list is read again from its source every time it drops down.
//
// Where the system names a port's device ("USB Serial Port (COM5)"), the
// list shows that name beside the port's and reads it out to assistive
// technology; the item's text stays the port name that is opened.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QStringList>
#include <functional>

namespace lcdpic::window {

class TPortComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TPortComboBox(QWidget* parent = nullptr);

  // What the closed box shows for the current item.
  QString ShownText() const;

  // Where the names come from; Reload() reads it.
  void SetPortSource(std::function<QStringList()> source) { FSource = std::move(source); }
  // The names of the ports' devices by port name; by default the system's.
  using TDescriptionSource = std::function<QHash<QString, QString>()>;
  void SetDescriptionSource(TDescriptionSource source) { FDescriptions = std::move(source); }
  // Fills the list from the source. The chosen port stays chosen while it is
  // still listed; otherwise nothing is chosen (Qt would pick the first).
  void Reload();

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Describe();
  void ShowToolTip();
  void WidenPopup();

  std::function<QStringList()> FSource;
  TDescriptionSource FDescriptions;
};

}  // namespace lcdpic::window

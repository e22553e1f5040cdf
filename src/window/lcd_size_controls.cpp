#include "window/lcd_size_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <memory>

#include "window/file_list_widget.h"
#include "window/frm_main_layout.h"
#include "window/picture_list.h"
#include "window/window_model.h"

namespace lcdpic::window {

namespace {

// Undoing a change of size that took ticks: the size before it comes back,
// and with it the ticks. Once the operator has chosen that size again by
// hand, there is nothing left to undo.
class TSizeChange final : public TUndoStep {
 public:
  TSizeChange(TLcdSizeControls& controls, protocol::TLcdSize left) : FControls(controls), FLeft(left) {}
  bool Moot() const override { return FControls.CheckedAgainst() == FLeft; }
  QString Undo() override { return FControls.GoBackTo(FLeft); }

 private:
  TLcdSizeControls& FControls;
  protocol::TLcdSize FLeft;
};

QString PanelText(const protocol::TLcdSize& panel) {
  return QString::fromStdString(protocol::WindowSizeText(panel));
}

}  // namespace

TLcdSizeControls::TLcdSizeControls(TFrmMainUi& ui, TWindowModel& model, TPictureList& pictures,
                                   const TState& state, std::function<void(TState)> setState)
    : FUi(ui), FModel(model), FPictures(pictures), FState(state), FSetState(std::move(setState)) {}

void TLcdSizeControls::CbbLcdSizeChange() {
  const std::optional<protocol::TLcdSizeCode> chosen = ChosenPanel(*FUi.CbbLcdSize);
  if (!chosen) return;
  FModel.SetPanel(*chosen);
  FSetState(FState | sfLcdSizeSet);
  if (chosen->Size == FCheckedAgainst) return;
  FUi.PanInfo->setText(Follow(true));
}

QString TLcdSizeControls::GoBackTo(const protocol::TLcdSize& panel) {
  ShowPanel(*FUi.CbbLcdSize, panel);
  if (const std::optional<protocol::TLcdSizeCode> chosen = ChosenPanel(*FUi.CbbLcdSize)) FModel.SetPanel(*chosen);
  return Follow(false);
}

QString TLcdSizeControls::Follow(bool undoable) {
  const protocol::TLcdSize chosen = FModel.PanelSize().value_or(protocol::TLcdSize{});
  const std::optional<protocol::TLcdSize> left = FCheckedAgainst;
  const bool hadTest = left && (FState & sfLinkTested);
  FCheckedAgainst = chosen;
  if (hadTest) FSetState(FState & ~sfLinkTested);
  const std::vector<TRowId> unticked = FPictures.MarkRowsOfOtherSize();
  const int ticked = TickAgainWhatFits();
  FUntickedBySize.insert(unticked.begin(), unticked.end());
  // Choosing the size a step would go back to leaves that step nothing to do.
  FPictures.DropMootUndo();
  if (undoable && left && !unticked.empty()) FPictures.KeepUndoStep(std::make_unique<TSizeChange>(*this, *left));

  const QString chosenText = PanelText(chosen);
  QStringList said{QStringLiteral("液晶分辨率：%1").arg(chosenText)};
  if (ticked > 0) said << QStringLiteral("%1 张图片已恢复选择").arg(ticked);
  if (!unticked.empty()) {
    QString untickedText = QStringLiteral("%1 张图片与 %2 不符，已取消选择").arg(unticked.size()).arg(chosenText);
    if (undoable) untickedText += QStringLiteral("，按 Ctrl+Z 可撤销");
    said << untickedText;
  }
  if (hadTest) said << QStringLiteral("分辨率已改变，请重新通信测试");
  return said.join(QStringLiteral("；"));
}

int TLcdSizeControls::TickAgainWhatFits() {
  TFileListWidget& list = *FUi.LstFiles;
  int ticked = 0;
  for (auto id = FUntickedBySize.begin(); id != FUntickedBySize.end();) {
    const int row = list.IndexOf(*id);
    // A row gone from the list may come back by undoing its removal.
    if (row < 0 || !FPictures.FitsLcdSize(row)) {
      ++id;
      continue;
    }
    // Ticked by hand meanwhile: the operator's own choice stands.
    if (!list.Ticked(row)) {
      list.SetTicked(row, true);
      ++ticked;
    }
    id = FUntickedBySize.erase(id);
  }
  return ticked;
}

}  // namespace lcdpic::window

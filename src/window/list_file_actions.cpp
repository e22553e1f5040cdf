#include "window/list_file_actions.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "download/list_file.h"
#include "window/add_batch.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/frm_main_layout.h"
#include "window/picture_list.h"

namespace lcdpic::window {

namespace {

const QString kSavedText = QStringLiteral("图片列表已经保存完毕!");

QString RecordName(const download::TListEntry& entry) {
  return QStringLiteral("列表文件第 %1 条记录").arg(entry.Index);
}

// A record the list cannot take, as one file of the batch refused before
// the list sees it.
TBatchFile RefusedRecord(const download::TListEntry& entry) {
  const QString reason = QString::fromStdString(entry.Reason);
  switch (entry.Fault) {
    case download::TRecordFault::BadNumber:
      return {PathText(entry.Record.Name), 0,
              QStringLiteral("序号 %1 不在 1 到 255 之间，无法加入").arg(entry.Record.Number), reason};
    case download::TRecordFault::CutShort:
      return {RecordName(entry), 0, QStringLiteral("不完整，无法加入"), reason};
    case download::TRecordFault::NotSystemText:
      return {RecordName(entry), 0, QStringLiteral("文件名不是系统代码页的文字，无法加入"), reason};
    default:
      return {RecordName(entry), 0, QStringLiteral("没有文件名，无法加入"), reason};
  }
}

// Why a row cannot be written as a record, in the window's words.
QString UnwritableWhy(const download::TListEntry& entry) {
  switch (entry.Fault) {
    case download::TRecordFault::PathTooLong:
      return QStringLiteral("文件路径有 %1 字节，列表文件的记录最多存放 %2 字节")
          .arg(entry.StoredBytes)
          .arg(download::kPlsNameBytes);
    case download::TRecordFault::BadNumber:
      return QStringLiteral("序号 %1 不在 1 到 255 之间").arg(entry.Record.Number);
    case download::TRecordFault::NotSystemText:
      return QStringLiteral("文件路径含有系统代码页无法表示的字符");
    default:
      return QStringLiteral("没有文件名");
  }
}

}  // namespace

TFileFilter ListFileFilter() {
  return {QStringLiteral("图片列表文件(*.pls)"), QStringLiteral("*.pls")};
}

TListFileActions::TListFileActions(TFrmMainUi& ui, TDialogs& dialogs, TPictureList& pictures,
                                   const TState& state, std::function<void(TState)> setState)
    : FUi(ui),
      FDialogs(dialogs),
      FPictures(pictures),
      FState(state),
      FSetState(std::move(setState)) {}

TFileDialogRequest TListFileActions::ListDialog(TFileDialogKind kind) const {
  TFileDialogRequest request;
  request.Kind = kind;
  request.Filters = {ListFileFilter()};
  request.InitialDir = QDir::currentPath();
  if (kind == TFileDialogKind::Save) {
    request.ConfirmOverwrite = true;
    request.DefaultSuffix = QStringLiteral("pls");
  }
  return request;
}

void TListFileActions::ActSaveListExecute() {
  if (FCurrentFile.isEmpty()) {
    ActSaveListAsExecute();
    return;
  }
  if (SaveTo(FCurrentFile)) FUi.PanInfo->setText(kSavedText + QStringLiteral(" ") + FCurrentFile);
}

void TListFileActions::ActSaveListAsExecute() {
  const QStringList chosen = ChooseFiles(FDialogs, ListDialog(TFileDialogKind::Save));
  if (chosen.isEmpty() || !SaveTo(chosen.front())) return;
  FDialogs.ShowMessage({QStringLiteral("提示"), kSavedText, TMsgIcon::Information, TMsgButtons::Ok});
}

// The old list file is replaced only once the new one is whole on disk; a
// save that fails leaves it as it was and shows the failing call's text.
bool TListFileActions::SaveTo(const QString& path) {
  std::vector<download::TPlsRecord> records = Records();
  const std::vector<download::TListEntry> unwritable = download::UnwritableRecords(records);
  if (!unwritable.empty()) {
    QStringList lines;
    for (const download::TListEntry& entry : unwritable) {
      lines << SummaryLine(QStringLiteral("第 %1 行 ").arg(entry.Index) + PathText(entry.Record.Name),
                           UnwritableWhy(entry), QString::fromStdString(entry.Reason));
    }
    FDialogs.ShowMessage(SummaryBox(
        QStringLiteral("%1 行不能存入列表文件，图片列表没有保存:").arg(unwritable.size()), lines));
    return false;
  }
  download::WriteFileAtomically(PathBytes(path), download::EncodeListFile(records));
  FSaved = std::move(records);
  FCurrentFile = path;
  FLastFile = path;
  return true;
}

std::vector<download::TPlsRecord> TListFileActions::Records() const {
  const TFileListWidget& list = *FUi.LstFiles;
  std::vector<download::TPlsRecord> records;
  for (int row = 0; row < list.RowCount(); ++row) {
    records.push_back({PathBytes(list.CellText(row, kColFileName)), list.Number(row)});
  }
  return records;
}

bool TListFileActions::ListChanged() const { return Records() != FSaved; }

void TListFileActions::ActOpenListExecute() {
  TFileListWidget& list = *FUi.LstFiles;
  if (list.RowCount() > 0) {
    const TMsgAnswer answer = FDialogs.ShowMessage(
        {QStringLiteral("操作确认"),
         QStringLiteral("警告:打开列表会清空当前列表的数据，\r\n你确定要操作么?"),
         TMsgIcon::Question, TMsgButtons::YesNo});
    if (answer != TMsgAnswer::Yes) return;
  }
  const QStringList chosen = ChooseFiles(FDialogs, ListDialog(TFileDialogKind::Open));
  if (chosen.isEmpty()) return;
  OpenListFile(chosen.front());
}

// A file that is no list file, or cannot be read, is refused before the
// list is touched, so the rows there stay.
void TListFileActions::OpenListFile(const QString& path) {
  download::TListFileReader reader(PathBytes(path));
  std::vector<TBatchFile> files;
  std::vector<download::TPlsRecord> records;
  for (std::uint64_t i = 0; i < reader.Count(); ++i) {
    const download::TListEntry entry = reader.Entry(i);
    if (entry.Fault == download::TRecordFault::None) {
      files.push_back({PathText(entry.Record.Name), entry.Record.Number});
    } else {
      files.push_back(RefusedRecord(entry));
    }
    records.push_back(entry.Record);
  }

  FPictures.DeleteAllRows();
  TAddBatch batch(FDialogs, FPictures, *FUi.LstFiles, std::move(files));
  const int added = batch.Run();
  if (FUi.LstFiles->RowCount() > 0) FSetState(FState & ~sfListEmpty);
  FUi.PanInfo->setText(QStringLiteral("已打开列表 %1：加入 %2 个文件").arg(path).arg(added));
  // A list that kept every record can be saved back in place; one that
  // left some out still counts as changed until it is saved somewhere.
  const bool whole = batch.Refused() == 0 && batch.SkippedRepeats() == 0;
  FCurrentFile = whole ? path : QString();
  FLastFile = path;
  FSaved = whole ? Records() : std::move(records);
}

}  // namespace lcdpic::window

#include "window/list_file_actions.h"

#include <QDir>
#include <QFileInfo>

#include "download/list_file.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/frm_main_layout.h"
#include "window/picture_list.h"
#include "window/run_guard.h"

namespace lcdpic::window {

namespace {

QString MissingFileText(const QString& name) {
  return QStringLiteral("错误,列表文件") + name + QStringLiteral("已经不存在，无法加入!");
}

}  // namespace

TFileFilter ListFileFilter() {
  return {QStringLiteral("图片列表文件(*.pls)"), QStringLiteral("*.pls")};
}

TListFileActions::TListFileActions(TFrmMainUi& ui, TDialogs& dialogs, TPictureList& pictures,
                                   const TState& state, std::function<void(TState)> setState,
                                   const TRunGuard& run)
    : FUi(ui),
      FDialogs(dialogs),
      FPictures(pictures),
      FState(state),
      FSetState(std::move(setState)),
      FRun(run) {}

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

// The old list file is replaced only once the new one is whole on disk; a
// save that fails leaves it as it was and shows the failing call's text.
void TListFileActions::ActSaveListExecute() {
  const QStringList chosen = ChooseFiles(FDialogs, ListDialog(TFileDialogKind::Save));
  if (chosen.isEmpty()) return;
  std::vector<download::TPlsRecord> records = Records();
  download::WriteFileAtomically(PathBytes(chosen.front()), download::EncodeListFile(records));
  FSaved = std::move(records);
  FDialogs.ShowMessage({QStringLiteral("提示"), QStringLiteral("图片列表已经保存完毕!"),
                        TMsgIcon::Information, TMsgButtons::Ok});
}

std::vector<download::TPlsRecord> TListFileActions::Records() const {
  const TFileListWidget& list = *FUi.ctlFileList;
  const int nameColumn = list.FindColumn(u"ColFileName");
  std::vector<download::TPlsRecord> records;
  for (int row = 0; row < list.RowCount(); ++row) {
    records.push_back({PathBytes(list.CellText(row, nameColumn)),
                       list.CellInt(row, FPictures.NumberColumn())});
  }
  return records;
}

bool TListFileActions::ListChanged() const { return Records() != FSaved; }

void TListFileActions::ActOpenListExecute() {
  if (FRun.Active()) return;
  TFileListWidget& list = *FUi.ctlFileList;
  if (list.RowCount() > 0) {
    const TMsgAnswer answer = FDialogs.ShowMessage(
        {QStringLiteral("操作确认"),
         QStringLiteral("警告:打开列表会清空当前列表的数据，\r\n你确定要操作么?"),
         TMsgIcon::Question, TMsgButtons::YesNo});
    if (answer != TMsgAnswer::Yes) return;
  }
  const QStringList chosen = ChooseFiles(FDialogs, ListDialog(TFileDialogKind::Open));
  if (chosen.isEmpty()) return;

  FPictures.DeleteAllRows();
  const std::vector<download::TPlsRecord> records =
      download::DecodeListFile(download::ReadListFileBytes(PathBytes(chosen.front())));
  for (const download::TPlsRecord& record : records) {
    const QString name = PathText(record.Name);
    const QFileInfo file(name);
    if (!file.exists() || file.isDir()) {
      FDialogs.ShowMessage({QStringLiteral("出错提示"), MissingFileText(name), TMsgIcon::Error,
                            TMsgButtons::Ok});
      continue;
    }
    if (TFileNode* node = FPictures.AddFileToList(name)) {
      list.SetCellInt(list.IndexOf(node), FPictures.NumberColumn(), record.Number);
    }
  }
  if (list.RowCount() > 0) FSetState(FState & ~sfListEmpty);
  FSaved = Records();
}

}  // namespace lcdpic::window

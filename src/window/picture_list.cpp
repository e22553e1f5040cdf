/*
 * Keeps the picture rows in step with the window's state word, the chosen panel size and an undo
 * stack. Signals of the row model (data changed, rows inserted or removed, reset) run FollowTicks
 * and MarkRepeatedNumbers, which keep sfRowTicked and the warnings on the number cells current.
 * Focus changes drive the preview and the focused, first and last flags, except while a
 * TQuietFocus guard is held; operations that hold one set those flags themselves afterwards. Files
 * are added through TAddBatch, and a picture whose size differs from the panel is refused twice:
 * once from its header and again after loading. Removals, a clear and rows unticked after a run
 * are kept as undo steps, and every state change goes through the setState callback given at
 * construction.
 */
#include "window/picture_list.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <algorithm>
#include <map>
#include <set>

#include "download/picture_rules.h"
#include "pictures/file_info.h"
#include "pictures/picture_header.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/frm_main_layout.h"
#include "window/image_box.h"
#include "window/picture_preview.h"
#include "window/window_model.h"

namespace lcdpic::window {

namespace {

// What the batch's summary says of a picture of another size.
QString ResolutionRefusal(const QString& pixelSize) {
  // Both size checks in AddFileToList report through this text, with the picture's own size placed
  // between the two fixed pieces.
  return QStringLiteral("分辨率为") + pixelSize + QStringLiteral(",") +
         QStringLiteral("与所选液晶分辨率不一致，不能加入该图片");
}

// Only the ASCII letters A to Z are folded; every other byte, including each byte of a multi-byte
// character, has to match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Strings of different lengths never match, so "a.bmp" and "A.BMP" are the same name, while
// "a.bmp" and "a.bmpx" are not.
bool SameFileName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Holds the list's focus notices back while an operation reorders or
// deletes rows; the operation brings the flags up to date itself.
class TQuietFocus {
 public:
  // The count lets guards nest; OnFocusedNodeChanged drops every notice while the count is above
  // zero.
  explicit TQuietFocus(int& depth) : FDepth(depth) { ++FDepth; }
  ~TQuietFocus() { --FDepth; }
  TQuietFocus(const TQuietFocus&) = delete;
  TQuietFocus& operator=(const TQuietFocus&) = delete;

 private:
  int& FDepth;
};

}  // namespace

// Compares two names as the list compares them: on their PathBytes, with only ASCII case ignored.
bool SameListedName(const QString& a, const QString& b) { return SameFileName(PathBytes(a), PathBytes(b)); }

// Built once and shared by every open dialog; the first entry combines all the supported
// extensions.
const std::vector<TFileFilter>& PictureFilters() {
  static const std::vector<TFileFilter> filters{
      {QStringLiteral("支持文件(*.bmp,*.jpg,*.jpeg,*.png)"), QStringLiteral("*.bmp;*.jpg;*.jpeg;*.png")},
      {QStringLiteral("BMP图片文件(*.bmp)"), QStringLiteral("*.bmp")},
      {QStringLiteral("JPG图片文件(*.jpg,*.jpeg)"), QStringLiteral("*.jpg;*.jpeg")},
      {QStringLiteral("PNG图片文件(*.png)"), QStringLiteral("*.png")},
      {QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")},
  };
  return filters;
}

// FState refers to the window's own word and is read live; this class never writes it directly,
// only through FSetState.
TPictureList::TPictureList(TFrmMainUi& ui, const TWindowModel& model, TDialogs& dialogs, const TState& state,
                           std::function<void(TState)> setState)
    : FUi(ui), FModel(model), FDialogs(dialogs), FState(state), FSetState(std::move(setState)) {
  TFileListModel* rows = &List().Model();
  FWatches.push_back(QObject::connect(
      rows, &QAbstractItemModel::dataChanged, rows, [this](const QModelIndex& from, const QModelIndex& to) {
        // dataChanged reports a range of columns, and each follower runs only when its column lies
        // in that range, so a change to the percent cell alone runs neither.
        if (from.column() <= kColCheck && kColCheck <= to.column()) FollowTicks();
        if (from.column() <= kColNumber && kColNumber <= to.column()) MarkRepeatedNumbers();
      }));
  // Inserting, removing or resetting rows can change both the ticks and the numbers, so both
  // followers run.
  const auto rowsChanged = [this] {
    FollowTicks();
    MarkRepeatedNumbers();
  };
  FWatches.push_back(QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows, rowsChanged));
  FWatches.push_back(QObject::connect(rows, &QAbstractItemModel::rowsRemoved, rows, rowsChanged));
  FWatches.push_back(QObject::connect(rows, &QAbstractItemModel::modelReset, rows, rowsChanged));
}

// The connections use the model as their context and their lambdas capture this, so without this
// disconnect they would still fire after the list object is gone.
TPictureList::~TPictureList() {
  for (const QMetaObject::Connection& watch : FWatches) QObject::disconnect(watch);
}

void TPictureList::ShowInfo(const QString& text) { FUi.PanInfo->setText(text); }

// The scan stops at the first ticked row, and the state is set only when sfRowTicked actually
// changes, because every SetState refreshes all the controls.
void TPictureList::FollowTicks() {
  bool ticked = false;
  for (int row = 0; row < List().RowCount() && !ticked; ++row) ticked = List().Ticked(row);
  if (ticked != bool(FState & sfRowTicked)) {
    FSetState(ticked ? TState(FState | sfRowTicked) : TState(FState & ~sfRowTicked));
  }
}

namespace {

// What the board keys a picture by.
int BoardNumber(int number) { return number & 0xFF; }

}  // namespace

// Rows are grouped by the low byte of their number, so numbers 1 and 257 share the key 1 and both
// rows are warned; a row alone in its group gets an empty warning, which clears any earlier one.
void TPictureList::MarkRepeatedNumbers() {
  // SetCellWarning changes the number cells, which raises dataChanged on kColNumber and would
  // otherwise enter this method again.
  if (FMarking) return;  // the marks themselves change the number cells
  FMarking = true;
  std::map<int, std::vector<int>> rowsByNumber;
  for (int row = 0; row < List().RowCount(); ++row) rowsByNumber[BoardNumber(List().Number(row))].push_back(row);
  for (const auto& [number, rows] : rowsByNumber) {
    for (int row : rows) {
      QString warning;
      if (rows.size() > 1) {
        // Each row names another row of its group, counted from 1: for rows {2, 5, 9}, row 2 names
        // row 6 and rows 5 and 9 both name row 3.
        const int other = rows.front() != row ? rows.front() : rows[1];
        warning = QStringLiteral("序号与第 %1 行重复，后发送的图片会覆盖先发送的").arg(other + 1);
      }
      List().Model().SetCellWarning(row, kColNumber, warning);
    }
  }
  FMarking = false;
}

// Only rows that a run would send are counted here, that is ticked picture rows that fit the
// panel; the method returns true on the first board number it sees twice.
bool TPictureList::TickedNumbersRepeat() const {
  std::set<int> numbers;
  for (int row = 0; row < List().RowCount(); ++row) {
    const TFileNode* node = RowNode(List(), row);
    if (!List().Ticked(row) || node == nullptr || !node->FFacts.IsPicture || !FitsLcdSize(row)) {
      continue;
    }
    if (!numbers.insert(BoardNumber(List().Number(row))).second) return true;
  }
  return false;
}

// Apart from the picture in hand, the focused file is read from disk again, and its facts are
// compared with the row's so that a file changed since it was added updates its row.
void TPictureList::FollowFocus() {
  const int focused = List().FocusedRow();
  const TFileNode* node = focused >= 0 ? RowNode(List(), focused) : nullptr;
  if (node == nullptr || !node->FFacts.IsPicture) {
    FUi.ImgPreview->SetPicture({});
    return;
  }
  // The picture going to the board is shown as it goes, not read again.
  if (FInHand != nullptr && FInHandRow == node->Id) {
    ShowPreview(*FUi.ImgPreview, *FInHand);
    return;
  }
  try {
    const std::unique_ptr<pictures::TFileInfo> entry = pictures::CreateFileInfo(node->FFileName);
    // A file that loads but is not an image clears the preview, yet its facts are still compared
    // with the row's.
    const auto* picture = dynamic_cast<const pictures::TImgFile*>(entry.get());
    if (picture != nullptr) {
      ShowPreview(*FUi.ImgPreview, *picture);
    } else {
      FUi.ImgPreview->SetPicture({});
    }
    // The facts passed on include what download::StampOf gives for the file name, so a change of
    // that stamp alone also updates the row.
    FollowFileChange(focused, download::FactsOf(*entry, download::StampOf(node->FFileName)));
  } catch (const pictures::TLoadError& error) {
    // Moving through the list never stops at a box: the status bar says why.
    FUi.ImgPreview->SetPicture({});
    ShowInfo(QStringLiteral("无法预览：") + QString::fromStdString(error.OneLine()));
  }
}

// Only when the facts differ is the row rewritten, and sizes are then marked without unticking any
// row.
void TPictureList::FollowFileChange(int row, const download::TFileFacts& now) {
  const TFileNode* node = RowNode(List(), row);
  if (node == nullptr || node->FFacts == now) return;
  UpdateRowFacts(List(), row, now);
  MarkSizes(false);
}

// A null picture makes FollowFocus read the focused row's file from disk again.
void TPictureList::SetPictureInHand(TRowId row, const pictures::TImgFile* picture) {
  FInHandRow = row;
  FInHand = picture;
}

TFileListWidget& TPictureList::List() const { return *FUi.LstFiles; }

// Rows without a node and rows that are not pictures count as fitting, so they never receive a
// size warning.
bool TPictureList::FitsLcdSize(int row) const {
  const TFileNode* node = RowNode(List(), row);
  return node == nullptr || !node->FFacts.IsPicture || MatchesLcdSize(node->FFacts.Size);
}

std::vector<TRowId> TPictureList::MarkRowsOfOtherSize() { return MarkSizes(true); }

// Every row has its size warning either set or cleared. Ids rather than indexes are returned, so
// they stay valid after later moves. With no panel chosen, the chosen-size text is empty.
std::vector<TRowId> TPictureList::MarkSizes(bool untick) {
  const std::optional<protocol::TLcdSize> panel = FModel.PanelSize();
  const QString chosen = panel ? QString::fromStdString(protocol::WindowSizeText(*panel)) : QString();
  std::vector<TRowId> unticked;
  for (int row = 0; row < List().RowCount(); ++row) {
    if (FitsLcdSize(row)) {
      List().Model().SetCellWarning(row, kColPixelSize, {});
      continue;
    }
    List().Model().SetCellWarning(row, kColPixelSize,
                                  QStringLiteral("与所选液晶分辨率 %1 不一致，不会发送").arg(chosen));
    if (untick && List().Ticked(row)) {
      List().SetTicked(row, false);
      unticked.push_back(List().Row(row).Id);
    }
  }
  return unticked;
}

// Several files may be chosen, starting in the current directory; an empty choice adds nothing,
// because AddChosenFiles returns at once.
void TPictureList::ActFileAddExecute() {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Filters = PictureFilters();
  request.InitialDir = QDir::currentPath();
  request.MultiSelect = true;
  request.MustExist = true;
  AddChosenFiles(ChooseFiles(FDialogs, request));
}

// Files dropped on the list obey the same enabling rule as the add action, which follows the state
// word.
void TPictureList::AddDroppedFiles(const QStringList& files) {
  // Dropping adds as the action does, and only when the action could run.
  if (!FUi.ActFileAdd->isEnabled()) return;
  AddChosenFiles(files);
}

void TPictureList::AddChosenFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  std::vector<TBatchFile> batch;
  for (const QString& file : files) batch.push_back({file});
  AddFiles(std::move(batch));
}

// The summary counts the files added, the repeats skipped and the files refused. Focus moves to
// row 0 whenever the list has rows, even if nothing was added, and sfListEmpty is only ever
// cleared here.
void TPictureList::AddFiles(std::vector<TBatchFile> files) {
  TAddBatch batch(FDialogs, *this, List(), std::move(files));
  const int added = batch.Run();
  QString said = QStringLiteral("已加入 %1 个文件").arg(added);
  if (batch.SkippedRepeats() > 0) said += QStringLiteral("，跳过 %1 个重复的文件").arg(batch.SkippedRepeats());
  if (batch.Refused() > 0) said += QStringLiteral("，%1 个文件没有加入").arg(batch.Refused());
  ShowInfo(said);

  if (List().RowCount() > 0) {
    List().SetFocusedRow(0);
    FSetState(FState & ~sfListEmpty);
  }
}

// A name already listed goes on only if batch.AddRepeat allows it; the method returns null for a
// file that is skipped or refused. The number is taken from the rows that exist before the new one
// is made.
TFileNode* TPictureList::AddFileToList(const QString& fileName, TAddBatch& batch) {
  if (IsFileInList(fileName) && !batch.AddRepeat(fileName)) return nullptr;
  const std::int32_t number = GetNextFileIndex();

  // A picture of another size is refused from its header, before a pixel of
  // it is decoded; the loaded entry is checked again, as the file may have
  // changed in between.
  const pictures::TPictureHeader header = pictures::ReadPictureHeader(PathBytes(fileName));
  if (header.IsPicture && !MatchesLcdSize({header.Width, header.Height})) {
    RefuseResolution(batch, fileName, header.PixelSizeText());
    return nullptr;
  }
  // Create has already placed the node in the list, so a refused node is deleted again by its
  // index.
  TFileNode& node = TFileNode::Create(List(), fileName);
  if (node.FFacts.IsPicture && !MatchesLcdSize(node.FFacts.Size)) {
    RefuseResolution(batch, fileName, node.FFacts.PixelSize);
    List().DeleteRow(List().IndexOf(&node));
    return nullptr;
  }
  const int row = List().IndexOf(&node);
  List().SetNumber(row, number);
  List().SetPercent(row, 0);
  return &node;
}

void TPictureList::RefuseResolution(TAddBatch& batch, const QString& fileName, const std::string& pixelSize) {
  batch.Refuse(fileName, ResolutionRefusal(QString::fromStdString(pixelSize)));
}

// Nothing chosen fits nothing.
bool TPictureList::MatchesLcdSize(pictures::TPictureSize size) const {
  return download::FitsPanel(size, FModel.PanelSize());
}

// This is a linear scan of the file-name column using SameFileName, so adding n files to m rows
// costs about n times m comparisons.
bool TPictureList::IsFileInList(const QString& fileName) const {
  const std::string wanted = PathBytes(fileName);
  for (int row = 0; row < List().RowCount(); ++row) {
    if (SameFileName(PathBytes(List().CellText(row, kColFileName)), wanted)) return true;
  }
  return false;
}

// Numbers from every row count, ticked or not; download::NextPictureNumber makes the choice.
std::int32_t TPictureList::GetNextFileIndex() const {
  std::vector<std::int32_t> numbers;
  for (int row = 0; row < List().RowCount(); ++row) numbers.push_back(List().Number(row));
  return download::NextPictureNumber(numbers);
}

// The rows are gathered in ascending order, which RemoveRows and FocusAfterRemoval both need.
void TPictureList::ActFileDelExecute() {
  std::vector<int> ticked;
  for (int row = 0; row < List().RowCount(); ++row) {
    if (List().Ticked(row)) ticked.push_back(row);
  }
  RemoveRows(ticked);
}

// Selected rows arrive in no set order, so they are sorted for the binary searches in
// FocusAfterRemoval.
void TPictureList::ActRowDelExecute() {
  std::vector<int> selected;
  for (const QModelIndex& index : List().selectionModel()->selectedRows()) selected.push_back(index.row());
  std::sort(selected.begin(), selected.end());
  RemoveRows(selected);
}

namespace {

// Where the focus goes when the rows (ascending) leave the list: a focused
// row that stays keeps it; one that goes hands it to the next row that
// stays, or else to the nearest one above. Its place in the list after the
// removal; -1 for none.
int FocusAfterRemoval(int focused, const std::vector<int>& rows, int rowCount) {
  // Example with focus on 3, rows {1, 3, 4} and six rows in all: rows 3 and 4 go, row 5 stays, and
  // its new place is 5 minus 3 removed rows below it, which is 2.
  const auto goes = [&rows](int row) { return std::binary_search(rows.begin(), rows.end(), row); };
  const auto placeAfter = [&rows](int row) {
    return row - static_cast<int>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
  };
  if (focused < 0) return -1;
  for (int row = focused; row < rowCount; ++row) {
    if (!goes(row)) return placeAfter(row);
  }
  // Example with focus on 3 and rows {3, 4, 5} going: nothing after 3 stays, so row 2 is taken,
  // and with no removed row below it, it keeps place 2.
  for (int row = focused - 1; row >= 0; --row) {
    if (!goes(row)) return placeAfter(row);
  }
  return -1;
}

}  // namespace

// The new focus is worked out before any row leaves, then applied while focus notices are held
// back; after that the focus follower runs once, or, with no focus left, the flag is cleared and
// the preview emptied.
void TPictureList::RemoveRows(const std::vector<int>& rows) {
  if (rows.empty()) return;
  const int focus = FocusAfterRemoval(List().FocusedRow(), rows, List().RowCount());
  std::vector<TFileListModel::TTakenRow> taken;
  {
    TQuietFocus quiet(FQuietFocus);
    taken = List().Model().TakeRows(rows);
    List().SetFocusedRow(focus);
  }
  if (List().RowCount() == 0) FSetState(FState | sfListEmpty);
  const int focused = List().FocusedRow();
  if (focused >= 0) {
    LstFilesFocusedNodeChanged(-1, focused);
  } else {
    FSetState(FState & ~sfNodeFocused);
    FollowFocus();
  }
  const int count = static_cast<int>(taken.size());
  KeepForUndo(std::move(taken), QStringLiteral("已剔除 %1 张图片").arg(count));
}

// Unlike DeleteAllRows, this asks first and keeps the taken rows so that Ctrl+Z can bring them
// back.
void TPictureList::ActFileClearExecute() {
  const TMsgAnswer answer =
      FDialogs.ShowMessage({QStringLiteral("操作确认"), QStringLiteral("你确定要清空图片文件列表吗？"),
                            TMsgIcon::Question, TMsgButtons::YesNo});
  if (answer != TMsgAnswer::Yes) return;
  std::vector<TFileListModel::TTakenRow> taken;
  {
    TQuietFocus quiet(FQuietFocus);
    taken = List().Model().TakeAllRows();
  }
  FSetState(FState | sfListEmpty);
  FSetState(FState & ~(sfNodeFocused | sfLastFocused | sfFirstFocused));
  FollowFocus();
  const int count = static_cast<int>(taken.size());
  KeepForUndo(std::move(taken), QStringLiteral("已清空 %1 张图片").arg(count));
}

namespace {

// Rows taken out of the list, put back by the list that took them.
class TRemovedRows final : public TUndoStep {
 public:
  using TPutBack = std::function<QString(std::vector<TFileListModel::TTakenRow>)>;
  // Undo moves the rows out of the step, so each step can be undone only once; RowsBack lets
  // UndoFits check the row limit beforehand.
  TRemovedRows(std::vector<TFileListModel::TTakenRow> rows, TPutBack putBack)
      : FRows(std::move(rows)), FPutBack(std::move(putBack)) {}
  int RowsBack() const override { return static_cast<int>(FRows.size()); }
  QString Undo() override { return FPutBack(std::move(FRows)); }

 private:
  std::vector<TFileListModel::TTakenRow> FRows;
  TPutBack FPutBack;
};

// Rows a download run sent and unticked, ticked again on undo so the next
// run sends them again. Moot once none of them is left unticked in the list.
class TSentRowsUnticked final : public TUndoStep {
 public:
  TSentRowsUnticked(std::vector<TRowId> rows, TPictureList& list)
      : FRows(std::move(rows)), FList(list) {}
  // The step is moot once every row it lists is either gone from the list or ticked again.
  bool Moot() const override { return !FList.AnyUntickedRow(FRows); }
  QString Undo() override {
    return QStringLiteral("已重新选中 %1 张已发送的图片").arg(FList.RetickRows(FRows));
  }

 private:
  std::vector<TRowId> FRows;
  TPictureList& FList;
};

}  // namespace

// An empty removal keeps no step and shows no message.
void TPictureList::KeepForUndo(std::vector<TFileListModel::TTakenRow> rows, const QString& said) {
  if (rows.empty()) return;
  KeepUndoStep(std::make_unique<TRemovedRows>(
      std::move(rows), [this](std::vector<TFileListModel::TTakenRow> taken) { return PutBack(std::move(taken)); }));
  ShowInfo(said + QStringLiteral("，按 Ctrl+Z 可撤销"));
}

void TPictureList::KeepUndoStep(std::unique_ptr<TUndoStep> step) {
  FUndo.Keep(std::move(step));
  FollowUndo();
}

void TPictureList::DropMootUndo() {
  FUndo.DropMoot();
  FollowUndo();
}

// The state is set only on a change, which avoids a needless refresh of all the controls.
void TPictureList::FollowUndo() {
  const TState state = FUndo.Empty() ? TState(FState & ~sfUndoKept) : TState(FState | sfUndoKept);
  if (state != FState) FSetState(state);
}

// Moot steps are dropped first, so Ctrl+Z never spends itself on a step that does nothing; a step
// that would break the row limit stays kept.
void TPictureList::ActUndoExecute() {
  DropMootUndo();
  if (FUndo.Empty() || !UndoFits(FUndo.Last())) return;
  const std::unique_ptr<TUndoStep> step = FUndo.TakeLast();
  const QString said = step->Undo();
  FollowUndo();
  ShowInfo(said);
}

// For example, 10 rows now plus 5 coming back are compared as 15 against kListRowLimit; any total
// above it is refused with an error box.
bool TPictureList::UndoFits(const TUndoStep& step) {
  const int rows = List().RowCount();
  const int back = step.RowsBack();
  if (rows + back <= kListRowLimit) return true;
  FDialogs.ShowMessage({kErrorPromptTitle,
                        QStringLiteral("撤销会恢复 %1 张图片，列表将超过 %2 张的极限（现有 %3 张），不能撤销。")
                            .arg(back)
                            .arg(kListRowLimit)
                            .arg(rows),
                        TMsgIcon::Error, TMsgButtons::Ok});
  return false;
}

void TPictureList::KeepUntickedForUndo(const std::vector<TRowId>& rows) {
  if (rows.empty()) return;
  KeepUndoStep(std::make_unique<TSentRowsUnticked>(rows, *this));
}

// Ids that have left the list and rows already ticked are skipped, so the count returned is only
// the rows actually ticked again.
int TPictureList::RetickRows(const std::vector<TRowId>& rows) {
  int reticked = 0;
  for (TRowId id : rows) {
    const int row = List().IndexOf(id);
    if (row < 0 || List().Ticked(row)) continue;
    List().SetTicked(row, true);
    ++reticked;
  }
  return reticked;
}

bool TPictureList::AnyUntickedRow(const std::vector<TRowId>& rows) const {
  return std::any_of(rows.begin(), rows.end(), [this](TRowId id) {
    const int row = List().IndexOf(id);
    return row >= 0 && !List().Ticked(row);
  });
}

// Rows are put back while focus notices are held back, and the flags are then brought up to date
// from the focus as it stands.
QString TPictureList::PutBack(std::vector<TFileListModel::TTakenRow> rows) {
  const int count = static_cast<int>(rows.size());
  {
    TQuietFocus quiet(FQuietFocus);
    List().Model().PutBackRows(std::move(rows));
  }
  // Rows removed before a change of resolution come back with their ticks,
  // marked for the panel chosen now (the run never sends them anyway).
  MarkSizes(false);
  FSetState(FState & ~sfListEmpty);
  const int focused = List().FocusedRow();
  if (focused >= 0) LstFilesFocusedNodeChanged(-1, focused);
  return QStringLiteral("已恢复 %1 张图片").arg(count);
}

void TPictureList::ForgetUndo() {
  FUndo.Clear();
  FollowUndo();
}

// Unlike a clear, this asks nothing and keeps no undo step; any steps already kept are dropped as
// well.
void TPictureList::DeleteAllRows() {
  {
    TQuietFocus quiet(FQuietFocus);
    List().Clear();
  }
  ForgetUndo();
  FSetState(FState | sfListEmpty);
  FSetState(FState & ~(sfNodeFocused | sfLastFocused | sfFirstFocused));
  FollowFocus();
}

void TPictureList::ActSelAllExecute() { SetAllChecks(true); }

void TPictureList::ActUnSelAllExecute() { SetAllChecks(false); }

// An editor open on the focused row would later post its old view of the
// row; it is closed unposted so the cells show what this sets.
void TPictureList::SetAllChecks(bool checked) {
  const int focused = List().FocusedRow();
  for (int row = 0; row < List().RowCount(); ++row) {
    if (row == focused) List().CloseEditorsOnRow(row);
    List().SetTicked(row, checked);
  }
}

// The focus is read again after the move rather than assumed. Example with three rows: focus on
// row 2 moves to 1, which is not 0, and the last flag is cleared.
void TPictureList::ActFileUpExecute() {
  const int row = List().FocusedRow();
  if (row < 0) return;
  if (row > 0) {
    TQuietFocus quiet(FQuietFocus);
    List().MoveRow(row, row - 1);
  }
  const int now = List().FocusedRow();
  if (now == 0) FSetState(FState | sfFirstFocused);
  if (now != List().RowCount() - 1 && (FState & sfLastFocused)) {
    FSetState(FState & ~sfLastFocused);
  }
}

void TPictureList::ActFileDownExecute() {
  const int row = List().FocusedRow();
  if (row < 0) return;
  if (row < List().RowCount() - 1) {
    TQuietFocus quiet(FQuietFocus);
    // Moving the row below up over the focused one takes the focused row down by one place.
    List().MoveRow(row + 1, row);
  }
  const int now = List().FocusedRow();
  if (now == List().RowCount() - 1) FSetState(FState | sfLastFocused);
  if (now != 0 && (FState & sfFirstFocused)) FSetState(FState & ~sfFirstFocused);
}

// Notices raised while any TQuietFocus guard is held are dropped here.
void TPictureList::OnFocusedNodeChanged(int previousRow, int focusedRow) {
  if (FQuietFocus == 0) LstFilesFocusedNodeChanged(previousRow, focusedRow);
}

// Focus outside the rows is ignored. A list with a single row gets both the first and the last
// flag, and each FSetState call refreshes every control.
void TPictureList::LstFilesFocusedNodeChanged(int, int focusedRow) {
  if (focusedRow < 0 || focusedRow >= List().RowCount()) return;
  // A row that is no picture shows nothing rather than the last picture.
  FollowFocus();
  FSetState(FState | sfNodeFocused);
  const bool first = focusedRow == 0;
  const bool last = focusedRow == List().RowCount() - 1;
  if (first) FSetState(FState | sfFirstFocused);
  if (last) FSetState(FState | sfLastFocused);
  if (!first) FSetState(FState & ~sfFirstFocused);
  if (!last) FSetState(FState & ~sfLastFocused);
}

}  // namespace lcdpic::window

/*
 * Runs one batch of files into the picture list: Run walks the files in order, and AddOne checks
 * each one and passes it to the picture list, whose add routine calls back into AddRepeat or
 * Refuse. Refusals collect in FLines and are shown once by ShowSummary. FAt is shared with
 * RepeatsFromHere, so the repeat question counts only files from the current one on. FAddRepeats
 * keeps the first answer for the rest of the batch.
 */
#include "window/add_batch.h"

#include "download/list_file.h"
#include "pictures/load_error.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/picture_list.h"

namespace lcdpic::window {

namespace {

const QString kLimitText = QStringLiteral("图片总数已经超过极限255个,不能再增加");
const QString kUnreadableText = QStringLiteral("无法读取，不能加入");

QString RepeatQuestion(const QString& fileName, int repeats) {
  // With 3 repeats the count phrase follows the file name; with 1 it is left out.
  const QString which = repeats > 1 ? QStringLiteral("等 %1 个文件").arg(repeats) : QString();
  return QStringLiteral("文件") + fileName + which + QStringLiteral("已经存在列表中,") + QStringLiteral("\r\n") +
         QStringLiteral("是否要重复加入列表中?");
}

// A file the system cannot reach (a loop of symbolic links) is one it
// cannot read; the system's reason follows in the summary line.
QString ListedFileWhy(download::TListedFileFault fault) {
  // None yields an empty text; AddOne only calls this after ruling None out.
  switch (fault) {
    case download::TListedFileFault::Missing: return QStringLiteral("已经不存在，无法加入");
    case download::TListedFileFault::Unreachable: return kUnreadableText;
    case download::TListedFileFault::NotRegular: return QStringLiteral("不是普通文件，无法加入");
    case download::TListedFileFault::None: break;
  }
  return {};
}

}  // namespace

QString SummaryLine(const QString& fileName, const QString& why, const QString& reason) {
  QString line = fileName + QStringLiteral("：") + why;
  if (!reason.isEmpty()) line += QStringLiteral("（") + reason + QStringLiteral("）");
  return line;
}

TMessageRequest SummaryBox(const QString& text, const QStringList& lines) {
  TMessageRequest box{kErrorPromptTitle, text, TMsgIcon::Error, TMsgButtons::Ok};
  // Example: with 25 lines the box shows the first 10 and a count line, and all 25 go into the
  // details. With 10 or fewer lines there are no details.
  box.InformativeText = lines.mid(0, kSummaryLinesShown).join(u'\n');
  if (lines.size() > kSummaryLinesShown) {
    box.InformativeText += QStringLiteral("\n……共 %1 个，全部列在详细信息中").arg(lines.size());
    box.DetailedText = lines.join(u'\n');
  }
  return box;
}

TAddBatch::TAddBatch(TDialogs& dialogs, TPictureList& pictures, TFileListWidget& list,
                     std::vector<TBatchFile> files)
    : FDialogs(dialogs), FPictures(pictures), FList(list), FFiles(std::move(files)) {}

int TAddBatch::Run() {
  // Comparing row counts before and after gives the rows actually added, leaving out refused and
  // skipped files.
  const int before = FList.RowCount();
  for (FAt = 0; FAt < FFiles.size(); ++FAt) {
    // The limit is checked before each file. Example: with 5 files and the limit reached at the
    // third, FLeftAtLimit = 5 - 2 = 3.
    if (FList.RowCount() > kMaxListRows) {
      FLeftAtLimit = static_cast<int>(FFiles.size() - FAt);
      break;
    }
    AddOne(FFiles[FAt]);
  }
  ShowSummary();
  return FList.RowCount() - before;
}

void TAddBatch::AddOne(const TBatchFile& file) {
  if (!file.Why.isEmpty()) {
    Refuse(file.FileName, file.Why, file.Reason);
    return;
  }
  const download::TListedFile listed = download::CheckListedFile(PathBytes(file.FileName));
  if (listed.Fault != download::TListedFileFault::None) {
    Refuse(file.FileName, ListedFileWhy(listed.Fault), QString::fromStdString(listed.Reason));
    return;
  }
  try {
    TFileNode* node = FPictures.AddFileToList(file.FileName, *this);
    // Number 0 keeps the number the add routine gave; a null node gets no number.
    if (node != nullptr && file.Number != 0) FList.SetCellInt(FList.IndexOf(node), FPictures.NumberColumn(), file.Number);
  } catch (const pictures::TLoadError& error) {
    Refuse(file.FileName, kUnreadableText, QString::fromStdString(error.OneLine()));
  } catch (const std::exception& error) {
    Refuse(file.FileName, kUnreadableText, QString::fromUtf8(error.what()));
  }
}

bool TAddBatch::AddRepeat(const QString& fileName) {
  // Only the first repeat asks; the stored answer then decides every later repeat, and each skip
  // is counted.
  if (!FAddRepeats) {
    const QStringList repeats = RepeatsFromHere();
    TMessageRequest question{QStringLiteral("确认"), RepeatQuestion(fileName, int(repeats.size())),
                             TMsgIcon::Question, TMsgButtons::YesNo};
    if (repeats.size() > 1) {
      question.InformativeText = repeats.mid(0, kSummaryLinesShown).join(u'\n');
      question.YesCaption = QStringLiteral("全部加入");
      question.NoCaption = QStringLiteral("全部跳过");
    }
    FAddRepeats = FDialogs.ShowMessage(question) == TMsgAnswer::Yes;
  }
  if (!*FAddRepeats) ++FSkippedRepeats;
  return *FAddRepeats;
}

QStringList TAddBatch::RepeatsFromHere() const {
  QStringList repeats;
  // A file counts as a repeat if the list holds it, or an earlier batch file from FAt on has the
  // same listed name; files already refused through Why are ignored on both sides.
  for (std::size_t j = FAt; j < FFiles.size(); ++j) {
    if (!FFiles[j].Why.isEmpty()) continue;
    bool repeat = FPictures.IsFileInList(FFiles[j].FileName);
    for (std::size_t k = FAt; k < j && !repeat; ++k) {
      repeat = FFiles[k].Why.isEmpty() && SameListedName(FFiles[k].FileName, FFiles[j].FileName);
    }
    if (repeat) repeats << FFiles[j].FileName;
  }
  return repeats;
}

void TAddBatch::Refuse(const QString& fileName, const QString& why, const QString& reason) {
  FLines << SummaryLine(fileName, why, reason);
}

void TAddBatch::ShowSummary() const {
  // With no refusal lines but files left at the limit, the box shows only the limit text and how
  // many were left. Otherwise the limit line follows the refusals, and Refused() counts both.
  if (FLines.isEmpty() && FLeftAtLimit == 0) return;
  if (FLines.isEmpty()) {
    TMessageRequest box = SummaryBox(kLimitText, {});
    box.InformativeText = QStringLiteral("其余 %1 个文件没有加入列表").arg(FLeftAtLimit);
    FDialogs.ShowMessage(box);
    return;
  }
  QStringList lines = FLines;
  if (FLeftAtLimit > 0) lines << kLimitText + QStringLiteral("：其余 %1 个文件没有加入").arg(FLeftAtLimit);
  FDialogs.ShowMessage(SummaryBox(QStringLiteral("以下 %1 个文件没有加入列表:").arg(Refused()), lines));
}

}  // namespace lcdpic::window

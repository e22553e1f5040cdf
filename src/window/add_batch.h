// One batch of files going into the picture list: chosen in the add dialog,
// dropped on the list, or listed in a list file. The batch goes on past
// every file that is refused (gone, unreadable, of another resolution, a bad
// record), asks at most once what to do with files already in the list, and
// ends with one summary box naming each file not added and why, the
// system's reason after it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "window/dialogs.h"

namespace lcdpic::window {

class TFileListWidget;
class TPictureList;

struct TBatchFile {
  QString FileName;
  // The number the row gets; 0: the next number, as the add action gives.
  std::int32_t Number = 0;
  // Set when the file is refused before the list sees it (a bad record of
  // a list file): why, in the window's words, and the system's reason.
  QString Why{};
  QString Reason{};
};

class TAddBatch {
 public:
  TAddBatch(TDialogs& dialogs, TPictureList& pictures, TFileListWidget& list, std::vector<TBatchFile> files);

  // Adds the files in order, then shows the summary when a file was not
  // added. Returns how many rows were added.
  int Run();

  // For the list's add routine, which meets the file already in the list:
  // whether it goes in again. The first repeat of the batch asks, naming
  // how many there are; the answer holds for every later one.
  bool AddRepeat(const QString& fileName);
  // For the add routine: the file is not added.
  void Refuse(const QString& fileName, const QString& why, const QString& reason = {});

  int SkippedRepeats() const { return FSkippedRepeats; }
  // Files not added for a reason (repeats skipped on the operator's word
  // are not among them).
  int Refused() const { return static_cast<int>(FLines.size()) + FLeftAtLimit; }

 private:
  void AddOne(const TBatchFile& file);
  // The files from the one in hand on that the list or an earlier file of
  // the batch already holds.
  QStringList RepeatsFromHere() const;
  void ShowSummary() const;

  TDialogs& FDialogs;
  TPictureList& FPictures;
  TFileListWidget& FList;
  std::vector<TBatchFile> FFiles;
  std::size_t FAt = 0;
  std::optional<bool> FAddRepeats;
  int FSkippedRepeats = 0;
  QStringList FLines;
  int FLeftAtLimit = 0;
};

// One line of a summary: the file, why, and the system's reason in
// brackets when there is one.
QString SummaryLine(const QString& fileName, const QString& why, const QString& reason);

// A box that names many files shows the first few and keeps the whole list
// in its details.
inline constexpr int kSummaryLinesShown = 10;

// The error box "出错提示" with `text` and the lines below it.
TMessageRequest SummaryBox(const QString& text, const QStringList& lines);

}  // namespace lcdpic::window

// TFileNode: one row of the picture list and the facts of its file. Creating
// a row for a file name reads the file's entry once, so a file that cannot
// be read never leaves a row behind; the row keeps what its cells show (kind,
// sizes, the file's stamp) and lets the entry go: a picture is loaded again
// when the preview shows it or its turn to go to the board comes, as the file
// is then. The row is appended as the last one with its five cells filled.
#pragma once

#include <QString>
#include <memory>

#include "download/picture_at_turn.h"
#include "window/file_list_model.h"

namespace lcdpic::window {

class TFileListWidget;

class TFileNode final : public TListRow {
 public:
  // Reads the file of `fileName` and appends its row to `list`. Throws the
  // entry's error (pictures::TLoadError) with the list unchanged.
  static TFileNode& Create(TFileListWidget& list, const QString& fileName);

  // The file's name as the picture files take it, and its facts as the
  // cells show them.
  const std::string FFileName;
  download::TFileFacts FFacts;

  // The list's columns by name (ASCII case ignored, first match); -1: none.
  int GetColChk() const;
  int GetColFileName() const;
  int GetColFileSize() const;
  int GetColFileType() const;
  int GetColPixelSize() const;

 private:
  TFileNode(TFileListWidget& list, std::string fileName, download::TFileFacts facts);
  void FillCells(const QString& fileName);
  void SetCell(int column, const QString& text);

  TFileListWidget& FList;
};

// The file row behind a row of the list; null for a row that is none.
const TFileNode* RowNode(const TFileListWidget& list, int row);

// The row's file as it is found now: its cells follow facts that changed
// since they were taken (the kind, the sizes).
void UpdateRowFacts(TFileListWidget& list, int row, const download::TFileFacts& facts);

// File names as the picture files and list files keep them: the bytes of the
// path in the system's 8-bit encoding.
std::string PathBytes(const QString& path);
QString PathText(const std::string& bytes);

}  // namespace lcdpic::window

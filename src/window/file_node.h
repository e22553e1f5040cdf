// TFileNode: one row of the picture list bound to the file entry it owns.
// Creating a row for a file name builds the entry first, so a file that
// cannot be read never leaves a row behind; the row is then appended as the
// last one with its five cells filled from the entry. Deleting the row (or
// clearing the list, or closing the window) destroys the entry with it.
#pragma once

#include <QString>
#include <memory>

#include "pictures/file_info.h"
#include "window/file_list_model.h"

namespace lcdpic::window {

class TFileListWidget;

class TFileNode final : public TListRow {
 public:
  // Builds the entry for `fileName` and appends its row to `list`. Throws the
  // entry's error (pictures::LoadError) with the list unchanged.
  static TFileNode& Create(TFileListWidget& list, const QString& fileName);
  ~TFileNode() override;

  // The row's entry, owned; its FNode is the row's id. Set once when the row
  // is made.
  std::unique_ptr<pictures::TFileInfo> FFileInfo;

  // The list's columns by name (ASCII case ignored, first match); -1: none.
  int GetColChk() const;
  int GetColFileName() const;
  int GetColFileSize() const;
  int GetColFileType() const;
  int GetColPixelSize() const;

 private:
  TFileNode(TFileListWidget& list, std::unique_ptr<pictures::TFileInfo> entry);
  void FillCells(const QString& fileName);
  void SetCell(int column, const QString& text);

  TFileListWidget& FList;
};

// The entry behind a row of the list; null for a row that carries none.
pictures::TFileInfo* RowEntry(const TFileListWidget& list, int row);

// File names as the picture files and list files keep them: the bytes of the
// path in the system's 8-bit encoding.
std::string PathBytes(const QString& path);
QString PathText(const std::string& bytes);

}  // namespace lcdpic::window

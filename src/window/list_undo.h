// What the picture list can undo (Ctrl+Z, 撤销), last first: rows removed,
// ticks a resolution change took away. Each step knows how many rows undoing
// it puts back, so the list can refuse an undo that would take it past its
// limit while keeping the step for later.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace lcdpic::window {

class TUndoStep {
 public:
  virtual ~TUndoStep() = default;
  // Rows that undoing puts back into the list.
  virtual int RowsBack() const { return 0; }
  // True once the operator has put back by hand what the step would:
  // undoing it would change nothing.
  virtual bool Moot() const { return false; }
  // Undoes the step; returns what the status bar says about it.
  virtual QString Undo() = 0;
};

class TListUndo {
 public:
  void Keep(std::unique_ptr<TUndoStep> step) { FSteps.push_back(std::move(step)); }
  bool Empty() const { return FSteps.empty(); }
  // The step Ctrl+Z would undo next; only when not empty.
  const TUndoStep& Last() const { return *FSteps.back(); }
  std::unique_ptr<TUndoStep> TakeLast();
  // Forgets the steps that would change nothing.
  void DropMoot();
  void Clear() { FSteps.clear(); }

 private:
  std::vector<std::unique_ptr<TUndoStep>> FSteps;
};

}  // namespace lcdpic::window

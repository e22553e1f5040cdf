/*
 * Holds undo steps as a stack of owned pointers; TakeLast needs a non-empty stack and passes
 * ownership to its caller.
 */
#include "window/list_undo.h"

#include <algorithm>

namespace lcdpic::window {

std::unique_ptr<TUndoStep> TListUndo::TakeLast() {
  std::unique_ptr<TUndoStep> step = std::move(FSteps.back());
  FSteps.pop_back();
  return step;
}

void TListUndo::DropMoot() {
  std::erase_if(FSteps, [](const std::unique_ptr<TUndoStep>& step) { return step->Moot(); });
}

}  // namespace lcdpic::window

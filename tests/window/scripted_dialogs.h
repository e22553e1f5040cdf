// The operator, scripted: records every message box and file dialog the
// window shows and answers them from queues. A question or file dialog that
// no answer was queued for fails the test that caused it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "window/dialogs.h"

namespace lcdpic::window::testing {

class TScriptedDialogs : public TDialogs {
 public:
  TMsgAnswer ShowMessage(const TMessageRequest& request) override {
    Messages.push_back(request);
    if (request.Buttons == TMsgButtons::Ok) return TMsgAnswer::Ok;
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << request.Text.toStdString();
      return request.Buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel;
    }
    const TMsgAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  QStringList AskFiles(const TFileDialogRequest& request) override {
    FileRequests.push_back(request);
    if (FileAnswers.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return {};
    }
    QStringList answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
  }

  std::vector<TMessageRequest> Messages;
  std::deque<TMsgAnswer> Answers;
  std::vector<TFileDialogRequest> FileRequests;
  std::deque<QStringList> FileAnswers;
};

// Prints a message box in failure output.
inline std::string Describe(const TMessageRequest& m) {
  return "[" + m.Title.toStdString() + "] " + m.Text.toStdString();
}

}  // namespace lcdpic::window::testing

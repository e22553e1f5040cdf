// The operator, scripted: records every message box and file dialog the
// window shows and answers them from queues. A question or file dialog that
// no answer was queued for fails the test that caused it.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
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

  // Answered from the same queue, after AnswerDelayMs of the window's
  // event loop, as a person would take a while to read the question.
  void AskWithoutWaiting(const TMessageRequest& request,
                         std::function<void(TMsgAnswer)> answered) override {
    const TMsgAnswer answer = ShowMessage(request);
    QTimer::singleShot(AnswerDelayMs, &FTimers, [answer, answered = std::move(answered)] { answered(answer); });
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
  int AnswerDelayMs = 0;

 private:
  QObject FTimers;  // the delayed answers go with the operator
};

// Prints a message box in failure output.
inline std::string Describe(const TMessageRequest& m) {
  return "[" + m.Title.toStdString() + "] " + m.Text.toStdString();
}

}  // namespace lcdpic::window::testing

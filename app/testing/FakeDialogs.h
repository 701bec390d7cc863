/*
 * Answers are taken from the front of a queue in the order the code under test asks; once a queue
 * is empty, questions get defaultAnswer and folder choices count as cancelled. Messages, errors
 * and questions share one list, so a test can check their order, while folder choices, cursors and
 * keepResponsive calls are recorded apart from it.
 */
#pragma once
// For tests: dialogs answered from a script, with everything asked recorded
// in order, and a clock standing still at a chosen moment.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "platform/Clock.h"

namespace dorven::app::testing {

class FakeDialogs : public Dialogs {
 public:
  void showMessage(const std::string& text) override {
    events.push_back("message: " + text);
    // Called after the event is recorded, so the hook finds this message already in events.
    if (onMessage) onMessage(text);
  }
  void showError(const std::string& message) override { events.push_back("error: " + message); }
  bool askYesNo(const std::string& text, Answer boxDefault) override {
    // Only recorded: the box's own default never decides the answer.
    confirmDefaults.push_back(boxDefault);
    const bool answer = answers.empty() ? defaultAnswer : answers.front();
    // Removed before onConfirm runs, so a question asked from inside the hook gets the next
    // answer.
    if (!answers.empty()) answers.pop_front();
    events.push_back("confirm: " + text + (answer ? " -> Yes" : " -> No"));
    if (onConfirm) onConfirm(text);
    return answer;
  }
  std::optional<std::string> chooseFolder(const std::string& initialFolder) override {
    chooserStartedAt.push_back(initialFolder);
    std::optional<std::string> choice = folders.empty() ? std::nullopt : folders.front();
    if (!folders.empty()) folders.pop_front();
    return choice;
  }
  void setCursor(Cursor cursor) override { cursors.push_back(cursor); }
  void keepResponsive() override {
    ++keptResponsive;
    if (onKeepResponsive) onKeepResponsive();
  }

  std::vector<std::string> eventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    // Matches at position 0 only and drops the prefix: "message: " turns "message: Done" into
    // "Done". A question keeps its " -> Yes" or " -> No" ending.
    for (const std::string& event : events)
      if (event.rfind(prefix, 0) == 0) found.push_back(event.substr(prefix.size()));
    return found;
  }

  std::vector<std::string> events;
  std::deque<bool> answers;  // then defaultAnswer
  bool defaultAnswer = true;
  std::vector<Answer> confirmDefaults;  // the default answer of each question asked
  std::deque<std::optional<std::string>> folders;  // nullopt: cancelled
  std::vector<std::string> chooserStartedAt;
  std::vector<Cursor> cursors;
  std::function<void(const std::string&)> onMessage;
  std::function<void(const std::string&)> onConfirm;
  int keptResponsive = 0;
  std::function<void()> onKeepResponsive;
};

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalDateTime moment) : moment(moment) {}
  platform::LocalDateTime now() const override { return moment; }
  // Public and not const, so a test can set a later moment between calls to now().
  platform::LocalDateTime moment;
};

}  // namespace dorven::app::testing

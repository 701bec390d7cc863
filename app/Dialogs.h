#pragma once
// What the window asks of whoever shows it: message boxes, Yes/No
// confirmations, folder choices, the mouse cursor and, during a run, a moment
// for the view to keep itself alive. The window view answers
// with real boxes, the command line on the terminal, tests from a script.

#include <optional>
#include <string>

namespace dorven::app {

enum class Cursor { Normal, Busy };

// The answer of a question to a user who just presses Enter.
enum class Answer { Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain message with an OK button; returns when it is closed. A carriage
  // return in text starts a new line.
  virtual void showMessage(const std::string& text) = 0;
  // The standard error box with the failure's message.
  virtual void showError(const std::string& message) = 0;
  // Why nothing was or will be converted: a refusal, or a failure before the
  // run began. A plain message, as showMessage; a view that keeps errors
  // apart (the command line's standard error) shows it there as well.
  virtual void showRefusal(const std::string& text) { showMessage(text); }
  // A Yes/No question; true only for Yes. Enter gives defaultAnswer.
  bool confirm(const std::string& text, Answer defaultAnswer = Answer::Yes) { return askYesNo(text, defaultAnswer); }
  // The folder chooser, starting at initialFolder (a drive path): the chosen
  // folder as a drive path without a trailing backslash (except a drive's
  // root), or nullopt when cancelled. A folder created in it exists on return.
  virtual std::optional<std::string> chooseFolder(const std::string& initialFolder) = 0;
  // The cursor of the whole application.
  virtual void setCursor(Cursor cursor) = 0;
  // Called again and again while a run holds the thread: at every read and
  // write of a table's files and at every log line. A view that must keep
  // repainting and answering its desktop hands control to its toolkit here,
  // when enough time has passed since it last did; the window is disabled
  // meanwhile, so no input reaches it. Nothing to do for a view without an
  // event loop.
  virtual void keepResponsive() {}

 private:
  // How each view asks confirm's question.
  virtual bool askYesNo(const std::string& text, Answer defaultAnswer) = 0;
};

}  // namespace dorven::app

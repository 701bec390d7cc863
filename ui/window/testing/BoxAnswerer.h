#pragma once
// For tests: answers the message boxes that come up while it lives, as a user
// would, by pressing one of their buttons, and records each box it saw. The
// answers are taken in order; when they run out, Yes is pressed where the box
// has it, else OK. Before it answers, whileOpen sees the window behind the box.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace dorven::ui::testing {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBox(); });
    timer_.start(5);
  }

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<SeenBox> seen;
  std::function<void()> whileOpen;

 private:
  void answerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    if (whileOpen) whileOpen();
    QMessageBox::StandardButton answer =
        box->standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    box->button(answer)->click();
  }

  QTimer timer_;
};

}  // namespace dorven::ui::testing

#pragma once
// For tests: answers the message boxes that come up while it lives, as a user
// would, by pressing one of their buttons or Enter, and records each box it
// saw. The answers are taken in order; when they run out, Yes is pressed where
// the box has it, else OK. Before it answers, whileOpen sees the window behind
// the box.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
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
  QMessageBox::StandardButton defaultButton;  // NoButton: none was set
};

class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBox(); });
    timer_.start(5);
  }

  // An answer that presses Enter where the keyboard focus is, as a user who
  // takes the box's default would.
  static constexpr QMessageBox::StandardButton kEnter = QMessageBox::NoButton;

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<SeenBox> seen;
  std::function<void()> whileOpen;

 private:
  void answerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                    box->standardButton(box->defaultButton())});
    if (whileOpen) whileOpen();
    QMessageBox::StandardButton answer =
        box->standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (answer == kEnter) {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box->focusWidget() != nullptr ? box->focusWidget() : box, &enter);
      return;
    }
    box->button(answer)->click();
  }

  QTimer timer_;
};

}  // namespace dorven::ui::testing

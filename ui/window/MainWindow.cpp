/*
 * Builds the widgets for TMain's controls and keeps both sides in step. place parents a widget,
 * positions it and records it in widgets_, where the later steps find it again by its control's
 * address. User input travels from widget signals into TMain's setters and handlers; changes in
 * TMain come back through the observers that mirror and mirrorControls register, which copy the
 * control's state onto the widget. A run occupies the same thread, so the log repaints itself
 * instead of waiting for the event loop.
 */
#include "ui/window/MainWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QSignalBlocker>
#include <vector>

#include "ui/window/FolderField.h"

namespace dorven::ui {

namespace {

using app::TMain;
using app::WindowLook;

// Day 0 of the program's dates.
const QDate kDayZero(1899, 12, 30);

// Whole days counted from kDayZero: 42500 is 10 May 2016. The cast drops any fraction of a day.
QDate toQDate(DateTime date) { return kDayZero.addDays(static_cast<qint64>(date)); }
DateTime fromQDate(const QDate& date) { return static_cast<DateTime>(kDayZero.daysTo(date)); }

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// "MS Sans Serif" where the platform has it; else a font with the widths of
// the Windows sans fonts, so that every caption fits the place it was given;
// else the platform's own sans font. A fixed pixel height, so the layout never
// scales with the screen's text size.
QFont windowFont() {
  const char* const families[] = {WindowLook::fontName, "Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo"};
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // The first installed family wins and replaces the system font whole, so the pixel size is set
  // after the loop to hold for either outcome.
  for (const char* family : families) {
    if (QFontDatabase::hasFamily(QString::fromUtf8(family))) {
      font = QFont(QString::fromUtf8(family));
      break;
    }
  }
  font.setPixelSize(WindowLook::fontPixelHeight);
  return font;
}

// The picture on the convert button: an arrow carrying a sheet into a box.
QIcon convertGlyph(const app::Button::Glyph& glyph) {
  QPixmap pixmap(glyph.size, glyph.size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The shapes are laid out on a 16 by 16 grid and scaled to the glyph, so a size of 32 doubles
  // them.
  painter.scale(glyph.size / 16.0, glyph.size / 16.0);
  painter.setPen(QPen(QColor(110, 70, 20), 1));
  painter.setBrush(QColor(222, 178, 104));
  painter.drawPolygon(QPolygonF{{1.5, 8.5}, {4.5, 8.5}, {8, 12}, {11.5, 8.5}, {14.5, 8.5}, {14.5, 14.5}, {1.5, 14.5}});
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(5.5, 0.5, 5, 5));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 100, 200));
  painter.drawPolygon(QPolygonF{{7, 5}, {9, 5}, {9, 7}, {11.5, 7}, {8, 10.5}, {4.5, 7}, {7, 7}});
  return QIcon(pixmap);
}

}  // namespace

// The order matters. applyWindowLook sets the size and font that createControls reads through rect
// and font; createControls fills widgets_ and debitChoice_, which the three later steps use, and
// at throws for a control that was not placed.
MainWindow::MainWindow(TMain& main) : main_(main), kinds_(app::viewControlsOf(main)) {
  applyWindowLook();
  createControls();
  connectHandlers();
  mirrorControls();
  setKeyboardOrder();
}

// The observers hold plain pointers to widgets that die with this window, while TMain lives on; a
// later change to a control would call into a deleted widget.
MainWindow::~MainWindow() {
  for (app::Control* control : kinds_.all()) control->setObserver(nullptr);
}

void MainWindow::applyWindowLook() {
  setObjectName(text(main_.Form.name()));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(WindowLook::clientWidth, WindowLook::clientHeight);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(windowFont());
  setWindowIcon(convertGlyph(app::Button::Glyph{}));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void MainWindow::createControls() {
  controls_ = new QWidget(this);
  controls_->setGeometry(rect());
  // Panels come first because other controls may sit on one: parentOf looks the parent up in
  // widgets_ and throws when it has not been placed.
  for (app::Control* panel : kinds_.panels) place(new QFrame, *panel)->setFrameStyle(QFrame::Panel | QFrame::Raised);

  for (app::Control* label : kinds_.labels) {
    auto* shown = place(new QLabel, *label);
    const app::TextStyle& style = label->style();
    shown->setWordWrap(style.wordWrap);
    shown->setAlignment((style.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (style.bold) {
      QFont bold = font();
      bold.setBold(true);
      shown->setFont(bold);
    }
  }

  for (app::CheckBox* box : kinds_.checkBoxes) place(new QCheckBox, *box);

  for (app::DateTimePicker* picker : kinds_.datePickers) {
    auto* edit = place(new QDateEdit, *picker);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setMaximumDate(toQDate(picker->maxDate()));
  }

  auto* group = place(new QGroupBox, main_.RadioGroup1);
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(8, 2, 8, 2);
  debitChoice_ = new QButtonGroup(group);
  const auto& items = main_.RadioGroup1.items();
  const int columns = std::max(main_.RadioGroup1.columns(), 1);
  // Rounds up, so items fill column by column: 5 items in 2 columns give (5 + 1) / 2 = 3 per
  // column, and item 3 starts the second column at row 0. An empty list gives 0, but then the loop
  // that divides by it does not run.
  const int perColumn = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* item = new QRadioButton(text(items[i]), group);
    // The id equals the item's index, which connectHandlers and mirrorControls rely on.
    debitChoice_->addButton(item, i);
    grid->addWidget(item, i % perColumn, i / perColumn);
  }

  for (app::DirectoryEdit* edit : kinds_.folderFields) place(new FolderField(nullptr), *edit);

  for (app::Button* button : kinds_.buttons) {
    auto* push = place(new QPushButton, *button);
    if (const auto& glyph = button->glyph()) {
      push->setIcon(convertGlyph(*glyph));
      push->setIconSize(QSize(glyph->size, glyph->size));
    }
  }

  for (app::ProgressBar* bar : kinds_.progressBars) place(new QProgressBar, *bar)->setTextVisible(false);

  log_ = place(new QPlainTextEdit, main_.Memo1);
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The log stays as readable during a run as after it.
  QPalette logColours = log_->palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
    logColours.setColor(QPalette::Disabled, role, logColours.color(QPalette::Active, role));
  log_->setPalette(logColours);
}

void MainWindow::connectHandlers() {
  // clicked comes from the user and not from setChecked, so a state copied in by mirrorControls
  // does not come back here. The casts hold because createControls placed that widget type for the
  // kind.
  for (app::CheckBox* box : kinds_.checkBoxes)
    connect(static_cast<QCheckBox*>(widgets_.at(box)), &QCheckBox::clicked, this,
            [box](bool checked) { box->setChecked(checked); });

  for (app::DateTimePicker* picker : kinds_.datePickers)
    connect(static_cast<QDateEdit*>(widgets_.at(picker)), &QDateEdit::dateChanged, this,
            [picker](const QDate& date) { picker->setDate(fromQDate(date)); });

  connect(debitChoice_, &QButtonGroup::idClicked, this, [this](int id) { main_.RadioGroup1.setItemIndex(id); });

  for (app::DirectoryEdit* edit : kinds_.folderFields)
    static_cast<FolderField*>(widgets_.at(edit))->chooseRequested = [this, edit] { main_.ChooseFolder(*edit); };

  for (app::Button* button : kinds_.buttons)
    connect(static_cast<QPushButton*>(widgets_.at(button)), &QPushButton::clicked, this,
            [button] { button->click(); });

  // Cancels the end of the session while a run is going, as closeEvent refuses to close the
  // window.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
    if (runInProgress()) session.cancel();
  });
}

void MainWindow::mirrorControls() {
  auto followForm = [this] {
    setWindowTitle(text(main_.Form.caption()));
    controls_->setEnabled(main_.Form.enabled());
    if (!main_.Form.visible()) close();
  };
  followForm();
  main_.Form.setObserver(followForm);

  for (app::Control* panel : kinds_.panels) mirror(*panel, [] {});

  for (app::Control* label : kinds_.labels) {
    auto* shown = static_cast<QLabel*>(widgets_.at(label));
    mirror(*label, [label, shown] {
      shown->setText(text(label->caption()));
      // place only moves a label without a width, so it takes its size from its text, anew when
      // the caption changes.
      if (label->geometry().width == 0) shown->adjustSize();
    });
  }

  for (app::CheckBox* box : kinds_.checkBoxes) {
    auto* shown = static_cast<QCheckBox*>(widgets_.at(box));
    mirror(*box, [box, shown] {
      shown->setText(text(box->caption()));
      const QSignalBlocker quiet(shown);
      shown->setChecked(box->checked());
    });
  }

  for (app::DateTimePicker* picker : kinds_.datePickers) {
    auto* shown = static_cast<QDateEdit*>(widgets_.at(picker));
    mirror(*picker, [picker, shown] {
      // Without this, setDate would emit dateChanged and write the date back into the picker from
      // inside the picker's own observer.
      const QSignalBlocker quiet(shown);
      shown->setDate(toQDate(picker->date()));
    });
  }

  mirror(main_.RadioGroup1, [this] {
    const int index = main_.RadioGroup1.itemIndex();
    // Exclusive groups cannot show "none selected" otherwise.
    debitChoice_->setExclusive(false);
    // An itemIndex that matches no id, such as -1, leaves every item unchecked.
    for (QAbstractButton* item : debitChoice_->buttons()) item->setChecked(debitChoice_->id(item) == index);
    debitChoice_->setExclusive(true);
  });

  for (app::DirectoryEdit* edit : kinds_.folderFields) {
    auto* shown = static_cast<FolderField*>(widgets_.at(edit));
    mirror(*edit, [edit, shown] { shown->setText(text(edit->text())); });
  }

  for (app::Button* button : kinds_.buttons) {
    auto* shown = static_cast<QPushButton*>(widgets_.at(button));
    mirror(*button, [button, shown] { shown->setText(text(button->caption())); });
  }

  // QProgressBar repaints at once by itself whenever a new value shows.
  for (app::ProgressBar* bar : kinds_.progressBars) {
    auto* shown = static_cast<QProgressBar*>(widgets_.at(bar));
    mirror(*bar, [bar, shown] {
      // Range before value, since QProgressBar ignores a value outside its range: a position of
      // 200 would be lost if the maximum were still 100.
      shown->setRange(bar->min(), bar->max());
      shown->setValue(bar->position());
    });
  }

  mirror(main_.Memo1, [this] { showLog(); });
}

// Follows TMain's keyboard order; a folder field is its line and then its
// button, the debit choice its items.
void MainWindow::setKeyboardOrder() {
  std::vector<QWidget*> chain;
  for (const app::Control* control : main_.TabOrder()) {
    QWidget* widget = widgets_.at(control);
    if (auto* field = dynamic_cast<FolderField*>(widget)) {
      chain.push_back(field->line());
      chain.push_back(field->chooseButton());
    } else if (control == &main_.RadioGroup1) {
      for (QAbstractButton* item : debitChoice_->buttons()) chain.push_back(item);
    } else if (widget->focusPolicy() & Qt::TabFocus) {
      chain.push_back(widget);
    }
  }
  // setTabOrder links two widgets at a time, so the pairs go front to back, each starting at the
  // widget the last one ended on.
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Holds for the close that mirrorControls makes too: it goes through only while the form is
  // enabled.
  if (runInProgress())
    event->ignore();
  else
    QWidget::closeEvent(event);
}

QWidget* MainWindow::parentOf(const app::Control& control) const {
  const app::Control* parent = control.parent();
  if (parent == nullptr || parent == &main_.Form) return controls_;
  return widgets_.at(parent);
}

// setParent comes first because it moves the widget to 0, 0; it also hands ownership to the
// parent. A control without both a width and a height is only moved, and the widget keeps its own
// size.
template <typename Widget>
Widget* MainWindow::place(Widget* widget, const app::Control& control) {
  widget->setParent(parentOf(control));
  widget->setObjectName(text(control.name()));
  const app::Geometry& at = control.geometry();
  if (at.width > 0 && at.height > 0)
    widget->setGeometry(at.left, at.top, at.width, at.height);
  else
    widget->move(at.left, at.top);
  widgets_[&control] = widget;
  return widget;
}

// The widget must already be placed. The state is copied once right here, so the widget starts out
// matching its control, and again whenever the control calls its observer; sync adds what is
// particular to the kind.
template <typename Sync>
void MainWindow::mirror(app::Control& control, Sync sync) {
  QWidget* widget = widgets_.at(&control);
  auto follow = [&control, widget, sync] {
    widget->setEnabled(control.enabled());
    widget->setVisible(control.visible());
    sync();
  };
  follow();
  control.setObserver(follow);
}

// Appends what is new, or starts again after the log was cleared, and
// repaints at once: during a run no event loop gets to paint it.
void MainWindow::showLog() {
  const std::vector<std::string>& lines = main_.Memo1.lines();
  if (lines.size() < shownLogLines_) {
    log_->clear();
    shownLogLines_ = 0;
  }
  for (; shownLogLines_ < lines.size(); ++shownLogLines_) log_->appendPlainText(text(lines[shownLogLines_]));
  // appendPlainText follows the end only when the view already stood there, so a log scrolled up
  // is brought back down here.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  log_->viewport()->repaint();
}

}  // namespace dorven::ui

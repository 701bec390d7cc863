/*
 * Shows TMain's controls as Win32 windows and keeps the two in step. The constructor makes the
 * main window, the fonts and the child windows, then gives the controls observers that copy their
 * state to the screen. User actions travel the other way: windowProcedure finds the object,
 * handleMessage looks up a handler by control id in commands_ or notifications_, and the handler
 * changes the control or calls TMain. mirroring_ is set while state is copied out, so that
 * handlers guarded by it do not write it back. Destroying the window normally ends the message
 * loop.
 */
#include "ui/win32/Win32Window.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "ui/win32/ConvertGlyph.h"
#include "ui/win32/WideText.h"

namespace dorven::ui {

namespace {

using app::WindowLook;

constexpr wchar_t kWindowClass[] = L"DorvenconvMain";
// Not clipping its children: the window's background fills the frames, which
// draw only their edges.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The chooser button at the right end of a folder field.
constexpr int kChooseButtonWidth = 24;
// A multi-line edit's largest text: a long run's log is never cut.
constexpr LPARAM kLogTextLimit = 0x7FFFFFFE;

// A window class is registered once for the process, so a later Win32Window finds it and reuses
// it.
void registerWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, kWindowClass, &windowClass)) return;
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour in place of a brush when it is given as its index plus one,
  // which keeps index 0 apart from a null brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) throw std::runtime_error("The window class cannot be registered");
}

// Keeps the date only: the weekday and the time of day stay zero.
SYSTEMTIME systemTimeOf(DateTime date) {
  const YearMonthDay day = DecodeDate(date);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(day.year);
  time.wMonth = static_cast<WORD>(day.month);
  time.wDay = static_cast<WORD>(day.day);
  return time;
}

// Gives the control back as its own kind, or null when the list does not hold it. createControls
// uses this to tell the kinds apart without casts.
template <typename Kind>
Kind* findIn(const std::vector<Kind*>& list, const app::Control* control) {
  const auto found = std::find(list.begin(), list.end(), control);
  return found == list.end() ? nullptr : *found;
}

void setText(HWND window, const std::string& text) { SetWindowTextW(window, wide(text).c_str()); }

}  // namespace

Win32Window::Win32Window(app::TMain& main) : main_(main), controls_(app::viewControlsOf(main)) {
  const INITCOMMONCONTROLSEX commonControls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&commonControls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(instance, windowProcedure);

  // The layout fixes the client area, so the outer size is worked out from it. The adjusted
  // rectangle can start at negative coordinates, which is why width and height are differences.
  RECT frame{0, 0, WindowLook::clientWidth, WindowLook::clientHeight};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT screen{};
  // The work area leaves out the taskbar and need not start at 0. In one from 0 to 1040, a window
  // 400 high gets its top at 320.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  const int left = screen.left + (screen.right - screen.left - width) / 2;
  const int top = screen.top + (screen.bottom - screen.top - height) / 2;
  // The last argument reaches windowProcedure in WM_NCCREATE. window_ is still null while this
  // call runs, so messages sent during creation get the default handling.
  window_ = CreateWindowExW(0, kWindowClass, wide(main_.Form.caption()).c_str(), kWindowStyle, left, top, width,
                            height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("The window cannot be created");

  icon_ = convertGlyphIcon(app::Button::Glyph{}.size);
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  // The order matters: createChildAt hands the fonts to the child windows, and mirrorControls
  // looks up windows that must already be in shown_.
  createFonts();
  createControls();
  mirrorControls();
}

// The observers hold this object and its window handles, so they are removed before anything is
// destroyed. The fonts, icon and image list go last, when no window uses them any more. window_ is
// already null if the window was closed earlier.
Win32Window::~Win32Window() {
  for (app::Control* control : controls_.all()) control->setObserver(nullptr);
  if (window_ != nullptr) {
    // Tells the WM_NCDESTROY handler not to post a quit message, since this destruction is not the
    // user closing the program.
    destroyedByOwner_ = true;
    DestroyWindow(window_);
  }
  if (glyphs_ != nullptr) ImageList_Destroy(glyphs_);
  DestroyIcon(icon_);
  DeleteObject(boldFont_);
  DeleteObject(font_);
}

void Win32Window::show() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  // The first control that can take the focus in Tab order gets it, so the keyboard works at once.
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

int Win32Window::runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageW gives a plain window the keys of a dialog, such as Tab and the arrows. A
    // message it has handled must not be dispatched again. window_ turns null when the window
    // goes, while the quit message is still to come.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// A fixed pixel height: the layout never scales with the screen's text size.
void Win32Window::createFonts() {
  auto make = [](int weight) {
    // A negative height asks for the height of the characters; a positive one would mean the whole
    // cell with its internal leading.
    return CreateFontW(-WindowLook::fontPixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       wide(WindowLook::fontName).c_str());
  };
  font_ = make(FW_NORMAL);
  boldFont_ = make(FW_BOLD);
}

// Child windows are made in TMain's keyboard order, which is the order Tab
// follows; the frames then go beneath the controls they hold.
void Win32Window::createControls() {
  std::vector<const app::Control*> order = main_.TabOrder();
  // Controls that are missing from the tab order still need a window, so they are added at the
  // end. The form is left out because it is the main window itself.
  for (const app::Control* control : controls_.all())
    if (control != controls_.form && std::find(order.begin(), order.end(), control) == order.end())
      order.push_back(control);

  for (const app::Control* control : order) {
    if (app::Control* panel = findIn(controls_.panels, control)) {
      // WS_CLIPSIBLINGS keeps the frame from painting over the controls that lie on top of it.
      createChild(*panel, WC_STATICW, SS_ETCHEDFRAME | WS_CLIPSIBLINGS);
    } else if (app::Control* label = findIn(controls_.labels, control)) {
      const app::TextStyle& style = label->style();
      createChild(*label, WC_STATICW,
                  SS_NOPREFIX | (style.centred ? SS_CENTER : style.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
    } else if (app::CheckBox* box = findIn(controls_.checkBoxes, control)) {
      // The box toggles itself before it reports the click, so the handler reads the new state.
      // WS_GROUP here and on the other controls that take Tab closes the group before it, so the
      // arrow keys stay among the radio items.
      HWND shown = createChild(*box, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP);
      commands_[GetDlgCtrlID(shown)] = [this, box, shown](int code) {
        if (code == BN_CLICKED && !mirroring_) box->setChecked(SendMessageW(shown, BM_GETCHECK, 0, 0) == BST_CHECKED);
      };
    } else if (app::DateTimePicker* picker = findIn(controls_.datePickers, control)) {
      createDatePicker(*picker);
    } else if (control == controls_.radioGroup) {
      createChild(*controls_.radioGroup, WC_BUTTONW, BS_GROUPBOX | WS_CLIPSIBLINGS);
      createRadioItems();
    } else if (app::DirectoryEdit* edit = findIn(controls_.folderFields, control)) {
      createFolderField(*edit);
    } else if (app::Button* button = findIn(controls_.buttons, control)) {
      createButton(*button);
    } else if (app::ProgressBar* bar = findIn(controls_.progressBars, control)) {
      createChild(*bar, PROGRESS_CLASSW, 0);
    } else if (control == controls_.log) {
      HWND log = createChild(*controls_.log, WC_EDITW,
                             ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL |
                                 WS_TABSTOP | WS_GROUP,
                             WS_EX_CLIENTEDGE);
      SendMessageW(log, EM_SETLIMITTEXT, kLogTextLimit, 0);
    }
  }

  // Each frame is sent beneath everything placed so far, so the panels end up below the radio
  // group's frame, and a later panel below an earlier one.
  std::vector<HWND> frames{shown_.at(controls_.radioGroup)};
  for (const app::Control* panel : controls_.panels) frames.push_back(shown_.at(panel));
  for (HWND frame : frames) SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Geometry is relative to the parent control, but the child windows all sit directly in the main
// window. The offsets of the parents are therefore added up, short of the form: a control at left
// 10 in a panel at left 20 is placed at 30.
RECT Win32Window::placeOf(const app::Control& control) const {
  const app::Geometry& at = control.geometry();
  int left = at.left;
  int top = at.top;
  for (const app::Control* parent = control.parent(); parent != nullptr && parent != controls_.form;
       parent = parent->parent()) {
    left += parent->geometry().left;
    top += parent->geometry().top;
  }
  return RECT{left, top, left + at.width, top + at.height};
}

HWND Win32Window::createChild(const app::Control& control, const wchar_t* windowClass, DWORD style, DWORD exStyle) {
  return createChildAt(control, windowClass, style, exStyle, placeOf(control));
}

HWND Win32Window::createChildAt(const app::Control& control, const wchar_t* windowClass, DWORD style, DWORD exStyle,
                                RECT place) {
  // The id is the key under which handleMessage finds the handler, so it must be unique among the
  // child windows.
  const int id = nextId_++;
  HWND child = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) throw std::runtime_error("The control " + control.name() + " cannot be created");
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(control.style().bold ? boldFont_ : font_), FALSE);
  // try_emplace keeps the first window made for a control. For a folder field that is the text
  // line and not its button, for the radio group the frame and not an item.
  shown_.try_emplace(&control, child);
  return child;
}

// The items fill the frame in columns, top to bottom, as a radio group lays them out.
void Win32Window::createRadioItems() {
  const app::RadioGroup& group = *controls_.radioGroup;
  const RECT frame = placeOf(group);
  // At least one column and one row, so that the divisions below hold for an empty group too.
  const int columns = std::max(group.columns(), 1);
  const int count = static_cast<int>(group.items().size());
  // Rounded up: 5 items in 2 columns give 3 per column, so item 3 starts the second column at its
  // top row.
  const int perColumn = std::max((count + columns - 1) / columns, 1);
  const int columnWidth = (frame.right - frame.left - 16) / columns;
  const int rowHeight = (frame.bottom - frame.top - 14) / perColumn;
  for (int i = 0; i < count; ++i) {
    const int left = frame.left + 8 + (i / perColumn) * columnWidth;
    const int top = frame.top + 10 + (i % perColumn) * rowHeight;
    // Only the first item opens a group. The others join it, which makes Windows clear the old
    // choice when another is clicked.
    HWND item = createChildAt(group, WC_BUTTONW, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 0,
                              RECT{left, top, left + columnWidth - 4, top + 17});
    setText(item, group.items()[static_cast<std::size_t>(i)]);
    radioItems_.push_back(item);
    commands_[GetDlgCtrlID(item)] = [this, i](int code) {
      if (code == BN_CLICKED && !mirroring_) main_.RadioGroup1.setItemIndex(i);
    };
  }
}

// Dates only, dd/MM/yyyy, with the drop-down calendar; typed text is not parsed.
void Win32Window::createDatePicker(app::DateTimePicker& picker) {
  // The handler registered below takes over a date only when the control reports a valid one and
  // the change did not come from mirroring.
  HWND shown = createChild(picker, DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT | WS_TABSTOP | WS_GROUP);
  SendMessageW(shown, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"dd/MM/yyyy"));
  notifications_[GetDlgCtrlID(shown)] = [this, &picker](const NMHDR& header) {
    if (header.code != DTN_DATETIMECHANGE || mirroring_) return;
    // NMHDR is the first member of NMDATETIMECHANGE, so once the code is known the header can be
    // read as the larger structure.
    const auto& change = reinterpret_cast<const NMDATETIMECHANGE&>(header);
    if (change.dwFlags != GDT_VALID) return;
    picker.setDate(EncodeDate(change.st.wYear, change.st.wMonth, change.st.wDay));
  };
}

// A read-only line that cannot be typed into, and the chooser's button at its right.
void Win32Window::createFolderField(app::DirectoryEdit& edit) {
  // The button is cut from the field's own width: a field 200 wide becomes a line of 176 and a
  // button of 24.
  RECT place = placeOf(edit);
  RECT buttonPlace = place;
  place.right -= kChooseButtonWidth;
  buttonPlace.left = place.right;
  // The line has to be created before the button, because shown_ keeps the first window and the
  // folder's text is written to that one.
  createChildAt(edit, WC_EDITW, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, place);
  HWND button = createChildAt(edit, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, buttonPlace);
  SetWindowTextW(button, L"...");
  chooseButtons_[&edit] = button;
  commands_[GetDlgCtrlID(button)] = [this, &edit](int code) {
    if (code == BN_CLICKED) main_.ChooseFolder(edit);
  };
}

void Win32Window::createButton(app::Button& button) {
  HWND shown = createChild(button, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | (button.glyph() ? BS_LEFT : 0));
  if (const auto& glyph = button.glyph()) {
    // The button refers to the image list and does not own it, so it stays in glyphs_ until the
    // destructor.
    glyphs_ = ImageList_Create(glyph->size, glyph->size, ILC_COLOR32, 1, 0);
    HBITMAP picture = convertGlyphBitmap(glyph->size);
    ImageList_Add(glyphs_, picture, nullptr);
    // ImageList_Add has copied the picture into the list.
    DeleteObject(picture);
    BUTTON_IMAGELIST pictures{glyphs_, RECT{glyph->margin, 0, glyph->spacing, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
    SendMessageW(shown, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&pictures));
  }
  commands_[GetDlgCtrlID(shown)] = [&button](int code) {
    if (code == BN_CLICKED) button.click();
  };
}

void Win32Window::mirrorControls() {
  // Hiding the form is how the program closes its window. DestroyWindow brings WM_NCDESTROY, which
  // clears window_, so later changes of the form stop at the check above.
  auto followForm = [this] {
    if (window_ == nullptr) return;
    setText(window_, main_.Form.caption());
    EnableWindow(window_, main_.Form.enabled());
    if (!main_.Form.visible()) DestroyWindow(window_);
  };
  followForm();
  main_.Form.setObserver(followForm);

  // Panels have nothing to copy beyond being enabled and visible, which mirror does itself.
  for (app::Control* panel : controls_.panels) mirror(*panel, {shown_.at(panel)}, [] {});

  for (app::Control* label : controls_.labels) {
    HWND shown = shown_.at(label);
    mirror(*label, {shown}, [this, label, shown] {
      setText(shown, label->caption());
      // Measured after the text is set and again on every change, since the geometry of such a
      // label keeps its width of 0.
      if (label->geometry().width == 0) fitLabel(*label, shown);
    });
  }

  for (app::CheckBox* box : controls_.checkBoxes) {
    HWND shown = shown_.at(box);
    mirror(*box, {shown}, [box, shown] {
      setText(shown, box->caption());
      SendMessageW(shown, BM_SETCHECK, box->checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    });
  }

  for (app::DateTimePicker* picker : controls_.datePickers) {
    HWND shown = shown_.at(picker);
    mirror(*picker, {shown}, [picker, shown] {
      SYSTEMTIME range[2]{};
      // With GDTR_MAX only the second entry counts as the limit. It is set before the date, so the
      // date meets the current limit and not the previous one.
      range[1] = systemTimeOf(picker->maxDate());
      SendMessageW(shown, DTM_SETRANGE, GDTR_MAX, reinterpret_cast<LPARAM>(range));
      SYSTEMTIME date = systemTimeOf(picker->date());
      SendMessageW(shown, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    });
  }

  // The frame and the items are separate windows, so all of them are listed to be enabled and
  // shown together.
  std::vector<HWND> group{shown_.at(controls_.radioGroup)};
  group.insert(group.end(), radioItems_.begin(), radioItems_.end());
  mirror(*controls_.radioGroup, group, [this] {
    // BM_SETCHECK does not clear the other buttons, so every item is set. An index that matches no
    // item leaves them all unchecked.
    for (std::size_t i = 0; i < radioItems_.size(); ++i)
      SendMessageW(radioItems_[i], BM_SETCHECK,
                   static_cast<int>(i) == controls_.radioGroup->itemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
  });

  for (app::DirectoryEdit* edit : controls_.folderFields) {
    HWND shown = shown_.at(edit);
    // The chooser button is listed with the line so that both are disabled or hidden together;
    // only the line gets text.
    mirror(*edit, {shown, chooseButtons_.at(edit)}, [edit, shown] { setText(shown, edit->text()); });
  }

  for (app::Button* button : controls_.buttons) {
    HWND shown = shown_.at(button);
    mirror(*button, {shown}, [button, shown] { setText(shown, button->caption()); });
  }

  for (app::ProgressBar* bar : controls_.progressBars) {
    HWND shown = shown_.at(bar);
    mirror(*bar, {shown}, [bar, shown] {
      // The range goes first, because the bar limits a position to the range it has at that
      // moment.
      SendMessageW(shown, PBM_SETRANGE32, bar->min(), bar->max());
      SendMessageW(shown, PBM_SETPOS, bar->position(), 0);
    });
  }

  mirror(*controls_.log, {shown_.at(controls_.log)}, [this] { showLog(); });
}

// Ties one control to its windows: follow applies the enabled and visible states, then calls sync
// for the rest. It runs once at the start, as the windows are created without text, and after that
// as the control's observer. It holds shown and sync by value because it outlives this call.
void Win32Window::mirror(app::Control& control, std::vector<HWND> shown, std::function<void()> sync) {
  auto follow = [this, &control, shown, sync] {
    // The old value is put back instead of false, so an update nested inside another does not lift
    // the guard too early.
    const bool wasMirroring = mirroring_;
    mirroring_ = true;
    for (HWND child : shown) {
      EnableWindow(child, control.enabled());
      // SW_SHOWNA shows the window without activating it, so the focus stays where it is.
      ShowWindow(child, control.visible() ? SW_SHOWNA : SW_HIDE);
    }
    sync();
    mirroring_ = wasMirroring;
    // A run holds the thread: the change is painted now, not when the loop next runs.
    for (HWND child : shown) UpdateWindow(child);
  };
  follow();
  control.setObserver(follow);
}

// A label without a size takes the size of its caption.
void Win32Window::fitLabel(const app::Control& label, HWND shown) {
  HDC dc = GetDC(shown);
  // A fresh DC carries the system font, so the label's own font has to be selected or the measured
  // size would be wrong.
  HGDIOBJ old = SelectObject(dc, label.style().bold ? boldFont_ : font_);
  RECT size{0, 0, 0, 0};
  const std::wstring caption = wide(label.caption());
  // DT_CALCRECT draws nothing and only stretches the rectangle. It starts at 0, 0, so right and
  // bottom are the width and height.
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(shown, dc);
  SetWindowPos(shown, nullptr, 0, 0, size.right, size.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Appends what is new, or starts again after the log was cleared, and stands
// on the last line.
void Win32Window::showLog() {
  HWND log = shown_.at(controls_.log);
  const std::vector<std::string>& lines = controls_.log->lines();
  // Fewer lines than are already shown is the sign that the log was cleared.
  if (lines.size() < shownLogLines_) {
    SetWindowTextW(log, L"");
    shownLogLines_ = 0;
  }
  if (shownLogLines_ == lines.size()) return;
  std::string added;
  for (; shownLogLines_ < lines.size(); ++shownLogLines_) {
    // The line break goes before a line and not after it, so the text does not end in an empty
    // line. With "a" shown, the new lines b and c are added as a break, b, a break, c.
    if (GetWindowTextLengthW(log) > 0 || !added.empty()) added += "\r\n";
    added += lines[shownLogLines_];
  }
  // An empty selection at the end makes EM_REPLACESEL insert there, so the long text already shown
  // is not set again. The message works on a read-only edit as well.
  const LRESULT end = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, end, end);
  SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(added).c_str()));
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // This message brings the object passed to CreateWindowExW; it is stored with the window for the
  // messages that follow.
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* view = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Covers messages from before the object is stored, during creation and after WM_NCDESTROY.
  // handleMessage can therefore count on window_ being set.
  if (view == nullptr || view->window_ == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return view->handleMessage(message, wParam, lParam);
}

LRESULT Win32Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // lParam holds the window of the control that sent the command; commands without one, as
      // from a menu, are ignored.
      if (lParam != 0) {
        const auto command = commands_.find(LOWORD(wParam));
        if (command != commands_.end()) command->second(HIWORD(wParam));
      }
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      const auto notification = notifications_.find(static_cast<int>(header.idFrom));
      if (notification != notifications_.end()) notification->second(header);
      return 0;
    }
    // The log stays as readable as a normal text, though nobody types into it.
    case WM_CTLCOLORSTATIC:
      // A read-only edit asks for its colours with this message, as the labels do, so the log is
      // told apart by its handle. The brush belongs to the system and is not deleted.
      if (const auto log = shown_.find(controls_.log); log != shown_.end() && reinterpret_cast<HWND>(lParam) == log->second) {
        auto* dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_SETCURSOR:
      // Child windows offer this message to their parent first. Returning TRUE ends it here, so
      // the hourglass also shows over the controls.
      if (main_.CurrentCursor() == app::Cursor::Busy) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Returning 0 without destroying the window makes the close button do nothing during a run.
      if (!runInProgress()) DestroyWindow(window_);
      return 0;
    case WM_QUERYENDSESSION:
      // FALSE tells Windows that the session should not end while a run is in progress.
      return runInProgress() ? FALSE : TRUE;
    case WM_NCDESTROY:
      // The last message a window gets. Clearing the handle keeps the loop, the form's observer
      // and the destructor from using a window that is gone.
      window_ = nullptr;
      if (!destroyedByOwner_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace dorven::ui

/*
 * Runs the conversion from the command line by operating the application's main window in code.
 * Arguments become ConvertOptions, runWindow puts them into the window's controls and clicks its
 * convert button, and TerminalDialogs stands in for message boxes, questions, log and progress
 * bars. An error shown through the dialogs gives status 1; otherwise the click's result decides,
 * or 3 if the folders are not accepted. Log lines and answers go to standard output, progress and
 * prompts to standard error. ConvertContext carries the drives, storage, clock and input, so a
 * caller can supply others than the host's.
 */
#include "ui/cli/ConvertCommand.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <string_view>

#include "app/Dialogs.h"
#include "app/FolderChecks.h"
#include "app/Mainmenu.h"
#include "app/RunRefusal.h"
#include "app/TargetWritable.h"
#include "common/DateTime.h"
#include "platform/Console.h"
#include "platform/ProgramPath.h"
#include "platform/Utf8Path.h"
#include "ui/cli/Commands.h"

namespace dorven::ui {

namespace {

namespace fs = std::filesystem;

// The defaults and exit numbers stated here are set elsewhere: debit in ConvertOptions, the start
// date in runWindow, the statuses of a run in exitStatusOf. A change there needs one here.
constexpr const char* kUsage =
    "usage: dorvenconv-cli convert --old DIR --new DIR [--start YYYY-MM-DD] [--debit first|end]\n"
    "                              [--archive-before YYYY-MM-DD] [--ledger-from YYYY-MM-DD] [--yes] [--json]\n"
    "\n"
    "Converts the version 2 data in --old into version 4 data in --new, which is\n"
    "emptied first and created when missing. Relative folders are taken from the\n"
    "current folder. The empty tables come from EMPTYFILES beside this program.\n"
    "\n"
    "  --start DATE            start charging from DATE, at the latest 9999-11-30 (default: today)\n"
    "  --debit first|end       debit on the 1st or at the end of the month (default: first)\n"
    "  --archive-before DATE   archive residents who left before DATE\n"
    "  --ledger-from DATE      only include ledger entries later than DATE\n"
    "  --yes                   answer Yes to every question; without it questions are\n"
    "                          asked on a terminal, where Enter gives the answer in\n"
    "                          capitals, and answered No otherwise\n"
    "  --json                  after all other output, the run's outcome and the\n"
    "                          reconciliation's summary as one JSON object on a line\n"
    "                          of its own\n"
    "\n"
    "Standard output: the log lines, \"Message: \" lines, \"Confirm: \" lines ending in\n"
    "the answer. Errors, and why no run took place: \"Error: \" on standard error; a run\n"
    "that finished without balancing: \"Warning: \" on standard error, naming the report.\n"
    "Exit status: 0 done, 1 an error ended the work, 2 wrong usage, 3 no run took place,\n"
    "4 finished, but the check found differences (or could not be completed, or the\n"
    "archiving was undone): no conversion mark, see the report.\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An optional without a value means the option was not given; runWindow then leaves the matching
// controls alone, except for start, which becomes today.
struct ConvertOptions {
  std::string oldFolder;
  std::string newFolder;
  std::optional<DateTime> start;
  bool debitOnFirst = true;
  std::optional<DateTime> archiveBefore;
  std::optional<DateTime> ledgerFrom;
  bool yes = false;
  bool json = false;
  bool help = false;
};

// The pattern must match the whole text and limits the digits, so stoi cannot overflow. A date of
// the right shape that EncodeDate rejects with DateError passes through the empty handler and ends
// in the same UsageError as a wrong shape.
DateTime parseDate(std::string_view option, const std::string& text) {
  static const std::regex kIsoDate(R"((\d{4})-(\d{2})-(\d{2}))");
  std::smatch parts;
  if (std::regex_match(text, parts, kIsoDate)) {
    try {
      return EncodeDate(std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3]));
    } catch (const DateError&) {
    }
  }
  throw UsageError(std::string(option) + ": not a date in the form YYYY-MM-DD: '" + text + "'");
}

// Reads from left to right; an option given twice keeps its last value. --help does not stop the
// reading, so an unknown option beside it is still an error, but it lifts the need for the two
// folders.
ConvertOptions parseOptions(std::span<const std::string> args) {
  ConvertOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Moves i on to the argument it returns, so a branch must call it just once. The next word is
    // taken as it stands: "--old --new" makes "--new" the old folder.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(option + ": missing argument");
      return args[++i];
    };
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--old") {
      options.oldFolder = value();
    } else if (option == "--new") {
      options.newFolder = value();
    } else if (option == "--start") {
      options.start = parseDate(option, value());
    } else if (option == "--debit") {
      const std::string& debit = value();
      if (debit != "first" && debit != "end") throw UsageError("--debit: expected first or end, not '" + debit + "'");
      options.debitOnFirst = debit == "first";
    } else if (option == "--archive-before") {
      options.archiveBefore = parseDate(option, value());
    } else if (option == "--ledger-from") {
      options.ledgerFrom = parseDate(option, value());
    } else if (option == "--yes") {
      options.yes = true;
    } else if (option == "--json") {
      options.json = true;
    } else {
      throw UsageError("unknown option '" + option + "'");
    }
  }
  if (!options.help && (options.oldFolder.empty() || options.newFolder.empty()))
    throw UsageError("both --old and --new are needed");
  return options;
}

// Writes text with prefix before it and before each line that a carriage
// return (or line feed) starts.
void writePrefixed(std::ostream& out, std::string_view prefix, std::string_view text) {
  out << prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A carriage return with its line feed counts as one break, so two lines joined by the pair
      // get two prefixes, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out << '\n' << prefix;
    } else {
      out << c;
    }
  }
}

// Answers the window's dialogs on the terminal and draws the progress bars.
class TerminalDialogs : public app::Dialogs {
 public:
  TerminalDialogs(const ConvertContext& context, bool yes, std::ostream& out, std::ostream& err)
      : context_(context), yes_(yes), out_(out), err_(err) {}

  void showMessage(const std::string& text) override {
    // The bar has no line end, so it is erased before other text is printed, or both would share
    // one line on a terminal.
    clearBar();
    writePrefixed(out_, "Message: ", text);
    out_ << '\n' << std::flush;
  }

  void showError(const std::string& message) override {
    clearBar();
    out_.flush();
    writePrefixed(err_, "Error: ", message);
    err_ << '\n' << std::flush;
    errorShown_ = true;
  }

  // On standard output as every message, so that the output reads whole, and
  // on standard error, where scripts look for what went wrong; the exit
  // status still says that no run took place.
  void showRefusal(const std::string& text) override {
    // Leaves errorShown_ alone, as runWindow would otherwise be able to take the refusal for a
    // failure with status 1.
    showMessage(text);
    writePrefixed(err_, "Error: ", text);
    err_ << '\n' << std::flush;
  }

  // Without --yes, only a reply on a terminal can give Yes: an empty reply
  // takes the default answer, the end of input answers No.
  bool askYesNo(const std::string& text, app::Answer defaultAnswer) override {
    clearBar();
    bool answer = yes_;
    if (!yes_ && context_.inIsTerminal) {
      out_.flush();
      // The prompt goes to standard error, so standard output gets just the "Confirm: " line with
      // the settled answer.
      writePrefixed(err_, "", text);
      err_ << (defaultAnswer == app::Answer::Yes ? " [Y/n] " : " [y/N] ") << std::flush;
      std::string reply;
      // Of a reply that is not empty only the first character counts: "yes" and "Y" are Yes, "no"
      // and " y" are No.
      if (!std::getline(context_.in, reply))
        answer = false;
      else if (reply.empty())
        answer = defaultAnswer == app::Answer::Yes;
      else
        answer = reply[0] == 'y' || reply[0] == 'Y';
    }
    writePrefixed(out_, "Confirm: ", text);
    out_ << ' ' << (answer ? "Yes" : "No") << '\n' << std::flush;
    return answer;
  }

  // The command line never opens a chooser: its folders come as options.
  std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
  void setCursor(app::Cursor) override {}

  // Takes the whole log at each change and prints only what is new: with 3 lines printed and 5
  // given, the fourth and fifth. A log shorter than the printed count was started afresh, so
  // printing begins again at its first line.
  void logChanged(const std::vector<std::string>& lines) {
    if (lines.size() < printedLines_) printedLines_ = 0;
    if (printedLines_ == lines.size()) return;
    clearBar();
    for (; printedLines_ < lines.size(); ++printedLines_) out_ << lines[printedLines_] << '\n';
    out_.flush();
    drawBar();
  }

  // Keeps pointers to the window's bars, so the window has to exist whenever drawBar runs. Until
  // the first call they are null and drawBar does nothing.
  void barsChanged(const app::ProgressBar& overall, const app::ProgressBar& step) {
    overall_ = &overall;
    step_ = &step;
    drawBar();
  }

  // A run that finished without balancing: the one line scripts look for.
  void showWarning(const std::string& text) {
    clearBar();
    out_.flush();
    writePrefixed(err_, "Warning: ", text);
    err_ << '\n' << std::flush;
  }

  bool errorShown() const { return errorShown_; }

 private:
  static std::string barOf(const app::ProgressBar& bar) {
    constexpr int kWidth = 20;
    // At least 1, since it divides below, and done stays between 0 and span, so neither count of
    // characters is negative. With min 0, max 50 and position 25 the bar gets 25 * 20 / 50 = 10
    // '#', 10 '.' and 50%.
    const int span = std::max(bar.max() - bar.min(), 1);
    const int done = std::clamp(bar.position() - bar.min(), 0, span);
    std::string drawn(1, '[');
    drawn.append(static_cast<std::size_t>(done * kWidth / span), '#');
    drawn.append(static_cast<std::size_t>(kWidth - done * kWidth / span), '.');
    drawn += "] ";
    drawn += std::to_string(done * 100 / span);
    drawn += '%';
    return drawn;
  }

  void drawBar() {
    if (!context_.errIsTerminal || overall_ == nullptr) return;
    if (!overall_->visible()) {
      clearBar();
      return;
    }
    // The carriage return and the erase sequence redraw the bar on the same line, which needs a
    // terminal. barShown_ is set only here, past that check, so clearBar writes no control codes
    // into a redirected stream.
    err_ << "\r\033[Koverall " << barOf(*overall_) << "  step " << barOf(*step_) << std::flush;
    barShown_ = true;
  }

  void clearBar() {
    if (!barShown_) return;
    err_ << "\r\033[K" << std::flush;
    barShown_ = false;
  }

  const ConvertContext& context_;
  bool yes_;
  std::ostream& out_;
  std::ostream& err_;
  std::size_t printedLines_ = 0;
  const app::ProgressBar* overall_ = nullptr;
  const app::ProgressBar* step_ = nullptr;
  bool barShown_ = false;
  bool errorShown_ = false;
};

int exitStatusOf(app::ClickResult result) {
  switch (result) {
    case app::ClickResult::Completed: return kExitOk;
    case app::ClickResult::FinishedWithDifferences: return kExitDifferences;
    case app::ClickResult::Failed: return kExitFailure;
    default: return kExitNoRun;
  }
}

// The report as a host path, which is what the command line shows of files.
std::string hostReportOf(const app::TMain& window, const platform::DriveMap& drives) {
  return drives.hostPath(window.RunSettings.NewDataDir + app::kReportFileName).string();
}

int runWindow(const ConvertContext& context, const ConvertOptions& options, app::TMain& window,
              TerminalDialogs& dialogs) {
  window.FormCreate(app::FolderSetUp::Skip);
  if (dialogs.errorShown()) return kExitFailure;
  // Set after FormCreate, yet log lines from it are not lost: the next change passes the whole
  // log, of which nothing has been printed. The observers capture window and dialogs by reference;
  // both live in convert() until after this call.
  window.Memo1.setObserver([&] { dialogs.logChanged(window.Memo1.lines()); });
  for (app::ProgressBar* bar : {&window.ProgressBar1, &window.ProgressBar2})
    bar->setObserver([&] { dialogs.barsChanged(window.ProgressBar1, window.ProgressBar2); });

  for (app::CheckBox* box : {&window.CheckBox1, &window.CheckBox2, &window.CheckBox3}) box->setChecked(true);
  try {
    const std::string oldFolder = context.drives.drivePath(fs::absolute(platform::pathFromUtf8(options.oldFolder)));
    // A false return can follow an error, which the dialogs have shown, or a choice that was not
    // accepted; errorShown tells the two apart.
    if (!window.DirectoryEdit1.applyChoice(oldFolder)) return dialogs.errorShown() ? kExitFailure : kExitNoRun;
    // The target is chosen, and so checked, before it is created: a refused
    // folder is left as it was.
    const std::string newFolder = context.drives.drivePath(fs::absolute(platform::pathFromUtf8(options.newFolder)));
    if (!window.DirectoryEdit2.applyChoice(newFolder)) return dialogs.errorShown() ? kExitFailure : kExitNoRun;
    app::RefuseTargetNotWritable(context.storage, context.drives, app::WithBackslash(newFolder));
    platform::createFolders(context.storage, context.drives.hostPath(newFolder));
  } catch (const app::RunRefusal& refusal) {
    dialogs.showRefusal(refusal.what());
    return kExitNoRun;
  } catch (const std::exception& error) {
    dialogs.showError(error.what());
    return kExitFailure;
  }

  window.DateTimePicker1.setDate(options.start.value_or(Today(context.clock)));
  window.RadioGroup1.setItemIndex(options.debitOnFirst ? 0 : 1);
  if (options.archiveBefore) {
    window.ArchiveCheckBox.setChecked(true);
    window.DateTimePicker2.setDate(*options.archiveBefore);
  }
  if (options.ledgerFrom) {
    window.OmitOldTransactionsCheckBox.setChecked(true);
    window.DateTimePicker3.setDate(*options.ledgerFrom);
  }
  window.ConvertBtn.click();
  // An error shown during the click wins over the click's own result.
  if (dialogs.errorShown()) return kExitFailure;
  if (window.LastClickResult() == app::ClickResult::FinishedWithDifferences)
    dialogs.showWarning(app::OutcomeMessage(window.LastRunEnd(), hostReportOf(window, context.drives)));
  return exitStatusOf(window.LastClickResult());
}

// The reconciliation of the run for scripts; a click that made none says so.
std::string summaryJsonOf(const app::TMain& window, const platform::DriveMap& drives) {
  const app::RunEnd& end = window.LastRunEnd();
  // A reconciliation gives the full summary. Without one, a run that finished with differences
  // reports its cause, and the report's path only if the report was written. The fixed text covers
  // the rest, including runs that ended before the click.
  if (window.LastReconciliation())
    return app::SummaryJson(*window.LastReconciliation(), hostReportOf(window, drives), app::OutcomeName(end.outcome));
  if (window.LastClickResult() == app::ClickResult::FinishedWithDifferences)
    return app::FailedSummaryJson(end.cause, end.reportWritten ? std::optional(hostReportOf(window, drives))
                                                               : std::nullopt);
  return "{\"reconciled\":false}";
}

int convert(const ConvertContext& context, const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  // Declared before the window, which is handed it in its environment and so is destroyed first.
  TerminalDialogs dialogs(context, options.yes, out, err);
  app::TMain window(
      app::MainEnvironment{context.drives, context.storage, context.clock, dialogs, context.programDrivePath});
  const int status = runWindow(context, options, window, dialogs);
  // Written for each status runWindow returns; usage errors and --help end earlier and give no
  // JSON.
  if (options.json) out << summaryJsonOf(window, context.drives) << '\n' << std::flush;
  return status;
}

}  // namespace

// Catches only UsageError; other exceptions pass to the caller, and the overload below turns those
// derived from std::exception into status 1.
int runConvert(const ConvertContext& context, std::span<const std::string> args, std::ostream& out,
               std::ostream& err) {
  ConvertOptions options;
  try {
    options = parseOptions(args);
  } catch (const UsageError& error) {
    err << "dorvenconv-cli convert: " << error.what() << "\n" << kUsage;
    return kExitUsage;
  }
  if (options.help) {
    out << kUsage;
    return kExitOk;
  }
  return convert(context, options, out, err);
}

// Builds the context from the host: its drives, clock, program path and terminals. The try covers
// that set-up as well, so a standard exception there still ends with a message and status 1.
int runConvert(platform::Storage& storage, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  try {
    const platform::DriveMap drives = platform::hostDriveMap();
    const ConvertContext context{drives, storage, platform::systemClock(), drives.drivePath(platform::programPath()),
                                 std::cin, platform::standardInputIsTerminal(),
                                 platform::standardErrorIsTerminal()};
    return runConvert(context, args, out, err);
  } catch (const std::exception& error) {
    err << "Error: " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace dorven::ui

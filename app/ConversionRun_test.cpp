/*
 * Drives conversions from the window down to files on disk and checks both what a user sees and
 * what is left behind. The fixture fills the template folder and the old data folder; a test then
 * adds its own files, gets a window from readyWindow(), starts the run and reads the outcome from
 * LastClickResult(), the Memo1 log, the events recorded in dialogs_ and the files in newDir().
 * Hooks on dialogs_ and observers on controls are called in the middle of a click, which lets
 * tests look at the disk, or change it, at a chosen step. Tests that loop over several runs reset
 * main_ to get a new window, but the folders outlive it, so such a loop has to put back by hand
 * whatever the case before changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/ArchiveMove.h"
#include "app/Reconciliation.h"
#include "app/testing/MainFixture.h"
#include "app/testing/RunFaults.h"
#include "common/DateTime.h"
#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;

// Read-only for everyone; on Windows, the read-only attribute.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

using platform::testing::contentOf;
using testing::MainFixture;

// This is the recorded event up to the point where the answer follows, including the nine
// characters of "confirm: ". A comparison with text from eventsStartingWith, which drops that
// prefix, has to skip them with + 9.
constexpr const char* kDeleteQuestion =
    "confirm: Any existing files in the destination folder will be deleted\r"
    "and replaced by new Dorvenhall files.\rFolder: D:\\NEW\\\rAre you sure ? -> ";

// A run goes through every step, so the window gets the real templates and a
// small real old folder, keeping the fixture's own settings file.
class ConversionRunTest : public MainFixture {
 protected:
  ConversionRunTest() {
    // What the base fixture put in both folders goes first, so that the templates and sample
    // tables written below are the only ones there. The loop takes the settings file as well,
    // which is why that file is written again at the end.
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
    scratch_.file("d/DATA/DORVENP.INI", "[Path]\r\nOwn=1\r\n");
  }

  fs::path newDir() const { return d_ / "NEW"; }
};

// The run's own log lines; the lines each step writes are its tests' concern.
bool isRunLine(const std::string& line) {
  // The match is on the exact text. A step whose wording changes drops out of the recorded
  // sequence and shows up as a missing line, and a new step line goes unnoticed until it is added
  // here.
  static const std::set<std::string> runTexts = {
      "Started Converting", "Started Adding CTax to Appacc", "Finished Adding CTax to Appacc",
      "Started Adding Misc to Appacc", "Finished Adding Misc to Appacc", "Started Changing Reskeyno Appacc",
      "Finished Changing Reskeyno Appacc", "Started Copying Source Files", "Started Archiving",
      "Started Setting New Ledger Start Date", "Started Building Items Table", "Started Building Approoms Table",
      "Started Building StdChg Table", "Started Appres Arcres Tables", "Started Building AppChg Table",
      "Started Building Appacc Table", "Started Copying Identical Tables", "Started Reconciliation",
      "Finished Converting"};
  // A run line ends in a blank and the time, so cutting at the last blank turns "Started
  // Converting 14:03:27" into "Started Converting". A line such as "Deleted from the target
  // folder: letter.doc" is cut to a text that is not in the set and is left out.
  const std::size_t lastBlank = line.rfind(' ');
  return line.rfind("Stopped by an error", 0) == 0 ||
         (lastBlank != std::string::npos && runTexts.count(line.substr(0, lastBlank)) > 0);
}

// What a view sees of a run: every log line, every position and visibility
// change of both bars, the cursor and the dialogs, in the order they happen.
TEST_F(ConversionRunTest, RunShowsEveryLogLineAndBarPositionInOrder) {
  // The observers are attached after the window is ready, so nothing the set-up does to the log or
  // the bar gets into the sequence.
  TMain& window = readyWindow();
  std::vector<std::string> seen;
  // The observer looks at the last line alone, so it relies on being called after each added line.
  // An empty log can only mean a clearing.
  window.Memo1.setObserver([&] {
    if (window.Memo1.lines().empty()) {
      seen.push_back("log cleared");
    } else if (isRunLine(window.Memo1.lines().back())) {
      seen.push_back("log " + window.Memo1.lines().back());
    }
  });
  // The observer hears of visibility changes as well as positions. That is why "overall 0" is
  // expected twice, once for showing the bar and once for setting it to 0, and why hiding it at
  // the end adds "overall 100 hidden".
  window.ProgressBar1.setObserver([&] {
    seen.push_back("overall " + std::to_string(window.ProgressBar1.position()) +
                   (window.ProgressBar1.visible() ? "" : " hidden"));
  });
  dialogs_.onMessage = [&](const std::string& text) { seen.push_back("message " + text); };

  window.ConvertBtn.click();

  // The fixture's clock stands still during a run, so all the lines carry the same time and whole
  // texts can be compared. The end matters too: the bar is hidden before the last log line, and
  // the message comes after both.
  const std::vector<std::string> expected = {
      "log cleared",
      "log Started Converting 14:03:27",
      "log Started Adding CTax to Appacc 14:03:27",
      "log Finished Adding CTax to Appacc 14:03:27",
      "log Started Adding Misc to Appacc 14:03:27",
      "log Finished Adding Misc to Appacc 14:03:27",
      "log Started Changing Reskeyno Appacc 14:03:27",
      "log Finished Changing Reskeyno Appacc 14:03:27",
      "overall 0",  // shown
      "overall 0",
      "log Started Copying Source Files 14:03:27",
      "log Started Archiving 14:03:27",
      "log Started Setting New Ledger Start Date 14:03:27",
      "overall 5",
      "log Started Building Items Table 14:03:27",
      "overall 10",
      "log Started Building Approoms Table 14:03:27",
      "overall 30",
      "log Started Building StdChg Table 14:03:27",
      "overall 40",
      "log Started Appres Arcres Tables 14:03:27",
      "overall 50",  // the residents step, between its residents and archive tables
      "overall 60",
      "log Started Building AppChg Table 14:03:27",
      "overall 70",
      "log Started Building Appacc Table 14:03:27",
      "overall 90",
      "log Started Copying Identical Tables 14:03:27",
      "overall 100",
      "log Started Reconciliation 14:03:27",
      "overall 100 hidden",
      "log Finished Converting 14:03:27",
      "message Finished converting.",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
  // Exactly two changes are expected: a step that set the cursor itself would add entries here.
  EXPECT_EQ(dialogs_.cursors, (std::vector<Cursor>{Cursor::Busy, Cursor::Normal}));
  EXPECT_FALSE(window.ProgressBar2.visible());
  EXPECT_EQ(window.Memo1.lines().front(), "Started Converting 14:03:27");
  EXPECT_EQ(window.Memo1.lines().back(), "Finished Converting 14:03:27");
  EXPECT_TRUE(window.Database1.connected());
  EXPECT_TRUE(window.Database2.connected());
  EXPECT_EQ(window.Database2.params(), std::vector<std::string>{"path=D:\\NEW"});
}

TEST_F(ConversionRunTest, RunPreparesTheTargetAndWritesTheMarkerAfterTheFinalMessage) {
  scratch_.file("d/NEW/OLDSTUFF.DB", "to go");
  TMain& window = readyWindow();
  // This start value tells a message box that never came up from one that came up while there was
  // no settings file, which gives an empty string.
  std::string markerWhenAsked = "not asked";
  // The hook reads the disk while the final message is still open, which is the one moment that
  // shows whether the marker is written before or after it.
  dialogs_.onMessage = [&](const std::string&) {
    markerWhenAsked = fs::exists(newDir() / "DORVENP.INI") ? contentOf(newDir() / "DORVENP.INI") : "";
  };
  window.ConvertBtn.click();

  // One question is expected, not two, because the target holds no settings file with the date of
  // an earlier conversion.
  EXPECT_EQ(dialogs_.eventsStartingWith("confirm: "),
            std::vector<std::string>{std::string(kDeleteQuestion + 9) + "Yes"});
  EXPECT_FALSE(fs::exists(newDir() / "OLDSTUFF.DB"));
  // Every template is in the target; those of archive tables the old data
  // lacks are removed again by the residents step.
  for (const auto& entry : fs::directory_iterator(templates_)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 is a test for a prefix, so the right side is false for names beginning
    // with ARCRES and true for the rest. Both directions are checked: a missing table fails, and
    // so does a left-over archive table.
    EXPECT_EQ(fs::exists(newDir() / name), name.rfind("ARCRES", 0) != 0) << name;
  }
  EXPECT_EQ(markerWhenAsked, "[Path]\r\nOwn=1\r\n");  // the old settings file, no marker yet
  // The marker is added behind the copied settings, with the day before the month. The old
  // folder's own file must not receive it, which the next line checks.
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "[Path]\r\nOwn=1\r\n[Conversions]\r\nTo Ledvia=10/05/2016\r\n");
  EXPECT_EQ(contentOf(old_ / "DORVENP.INI"), "[Path]\r\nOwn=1\r\n");
}

// From the click to its end the window takes no input: a click made then on
// the button, Close or a folder field does nothing, and each control is
// enabled again as it was. Asked at the deletion question and at the last
// message of the run.
TEST_F(ConversionRunTest, TheWindowTakesNoInputUntilTheClickEnds) {
  TMain& window = readyWindow();
  // The form is held off as well as the controls on it, so it is in the list in its own right.
  const std::vector<Control*> heldOff = {&window.Form, &window.ConvertBtn, &window.Button1, &window.DirectoryEdit1,
                                         &window.DirectoryEdit2};
  std::vector<std::string> enabledWhenAsked;
  bool trying = false;
  auto tryEverything = [&] {
    if (trying) return;  // a box that the attempts themselves brought up
    trying = true;
    std::string enabled;
    // The names of the controls that still take input are collected, so an empty string means that
    // all five were off and a failure names the ones that were not.
    for (const Control* control : heldOff)
      if (control->enabled()) enabled += control->name() + " ";
    enabledWhenAsked.push_back(enabled);
    // The folder dialog is given an answer, so a ChooseFolder that was let through would really
    // change the field. Without it the check that the text is still D:\NEW would prove little.
    dialogs_.folders = {"D:\\ELSEWHERE"};
    window.ChooseFolder(window.DirectoryEdit2);
    window.ConvertBtn.click();
    window.Button1.click();
    trying = false;
  };
  dialogs_.onConfirm = [&](const std::string&) { tryEverything(); };
  dialogs_.onMessage = [&](const std::string&) { tryEverything(); };

  window.ConvertBtn.click();

  // There are two entries, one from the deletion question and one from the final message, and both
  // are empty.
  EXPECT_EQ(enabledWhenAsked, (std::vector<std::string>{"", ""}));
  // A single question also shows that the click made from inside the hook did not start a second
  // run.
  EXPECT_EQ(dialogs_.eventsStartingWith("confirm: ").size(), 1u);
  EXPECT_EQ(dialogs_.eventsStartingWith("message: "), std::vector<std::string>{"Finished converting."});
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
  EXPECT_EQ(window.DirectoryEdit2.text(), "D:\\NEW");
  // The form is still visible although Button1 was clicked twice during the run.
  EXPECT_TRUE(window.Form.visible());
  for (const Control* control : heldOff) EXPECT_TRUE(control->enabled()) << control->name();

  // A control that was disabled before the click stays so after it.
  dialogs_.onConfirm = nullptr;
  // The attempts are switched off so that the second click is a plain run, in which only the state
  // of DirectoryEdit1 differs.
  dialogs_.onMessage = nullptr;
  // This catches a window that simply enables everything at the end instead of restoring what it
  // found.
  window.DirectoryEdit1.setEnabled(false);
  window.ConvertBtn.click();
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
  EXPECT_FALSE(window.DirectoryEdit1.enabled());
  EXPECT_TRUE(window.ConvertBtn.enabled());
}

TEST_F(ConversionRunTest, SecondRunAsksAboutTheEarlierConversionAndStartsAfresh) {
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  // Another day and another time make the second run's log lines and marker distinguishable from
  // those of the first.
  clock_.moment = {{2016, 6, 1}, {9, 0, 5}};
  // The record would otherwise still hold the first run's question, and the count below would be
  // three.
  dialogs_.events.clear();
  scratch_.file("d/NEW/LEFTOVER.DB");

  window.ConvertBtn.click();
  const std::vector<std::string> questions = dialogs_.eventsStartingWith("confirm: ");
  ASSERT_EQ(questions.size(), 2u);
  // The date asked about is the one the first run wrote, not the clock's present date.
  EXPECT_EQ(questions[0], "Data already converted on 10/05/2016\rAre you sure you want to perform the conversion again ? -> Yes");
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
  EXPECT_FALSE(fs::exists(newDir() / "LEFTOVER.DB"));
  EXPECT_EQ(window.Memo1.lines().front(), "Started Converting 09:00:05");
  // The whole text is compared, so a second [Conversions] section or the first run's date left in
  // place would fail here.
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "[Path]\r\nOwn=1\r\n[Conversions]\r\nTo Ledvia=01/06/2016\r\n");
}

TEST_F(ConversionRunTest, AnEmptyMarkerIsNoMarker) {
  scratch_.file("d/NEW/DORVENP.INI", "[Conversions]\r\nTo Ledvia=\r\n");
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  // The key is there but its value is empty, so the question about an earlier conversion is not
  // asked and the deletion question is the only one.
  EXPECT_EQ(dialogs_.eventsStartingWith("confirm: ").size(), 1u);
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
}

// No to either question: not a file deleted, copied or written; only the
// run's empty lock file is there, as after every click.
TEST_F(ConversionRunTest, NoToEitherQuestionTouchesNothing) {
  // The counter is the position of the question that gets the No: 0 is the one about the earlier
  // conversion, 1 the one about deletion.
  for (int declined = 0; declined < 2; ++declined) {
    SCOPED_TRACE(declined == 0 ? "earlier conversion" : "deletion");
    main_.reset();
    platform::testing::removeTree(newDir());
    // The marker is needed for both passes, since without it the first of the two questions would
    // not come up.
    scratch_.file("d/NEW/DORVENP.INI", "[Conversions]\r\nTo Ledvia=01/01/2016\r\n");
    scratch_.file("d/NEW/MINE.DB", "mine");
    TMain& window = readyWindow();
    // In pass 0 the answers are No, No and the second is not used, because the first No ends the
    // click. In pass 1 they are Yes, No.
    dialogs_.answers = {declined != 0, false};

    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), ClickResult::Declined);
    // One question is expected in pass 0 and two in pass 1, so a No is never followed by a further
    // question.
    EXPECT_EQ(dialogs_.eventsStartingWith("confirm: ").size(), static_cast<std::size_t>(declined + 1));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(newDir())) names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no particular order, so they are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DORVENCONV.LOCK", "DORVENP.INI", "MINE.DB"}));
    EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "[Conversions]\r\nTo Ledvia=01/01/2016\r\n");
    // The log still has the text it started with: it is cleared when a run begins, and none did.
    EXPECT_EQ(window.Memo1.lines(), std::vector<std::string>{"LOG"});
    EXPECT_TRUE(dialogs_.cursors.empty());
  }
}

// The deletion question names the folder and the files other than tables it
// would take (hidden ones too; not folders, read-only files or the lock);
// Enter answers No, and No leaves the target byte for byte as it was.
TEST_F(ConversionRunTest, TheDeletionQuestionSaysWhatWouldGoAndNoKeepsEveryByte) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* otherFilesLine;  // nullptr: none
  };
  // The names come in byte order, a dot before capitals and capitals before small letters, and at
  // most three are shown. In the last case seven files are present: APPRES.DB and APPRES.DB.dvnew
  // do not count, which leaves five, so .hidden, APPRES.DB.bak and b.doc are named and "..."
  // stands for c and e.txt. With exactly three there are no dots.
  const Case cases[] = {
      {"tables and their companions only",
       {"APPRES.DB", "appres.mb", "APPRES.PX", "APPRES.X05", "APPRES.Y05", "APPRES.XG0", "APPACC.VAL", "APPRES.TV",
        "APPRES.FAM", "PARADOX.LCK", "PDOXUSRS.NET", "DORVENP.INI", "dorvenconv-report.txt"},
       nullptr},
      {"one document", {"APPRES.DB", "letter.doc"}, "It also holds 1 other files: letter.doc\r"},
      {"three, one hidden", {"notes.txt", "APPRES.DB", ".hidden", "letter.doc"},
       "It also holds 3 other files: .hidden, letter.doc, notes.txt\r"},
      {"more than three", {"e.txt", "APPRES.DB.bak", "b.doc", ".hidden", "c", "APPRES.DB", "APPRES.DB.dvnew"},
       "It also holds 5 other files: .hidden, APPRES.DB.bak, b.doc, ...\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_.reset();
    platform::testing::removeTree(newDir());
    for (const char* file : c.files) scratch_.file(fs::path("d/NEW") / file, std::string("content of ") + file);
    // These three are present in each case and must not change the question: a file in a
    // sub-folder, a read-only file and the lock file. Had they been counted, even the first case
    // would get a line about other files.
    scratch_.file("d/NEW/SUB/letter.doc", "in a sub-folder");
    fs::permissions(scratch_.file("d/NEW/kept.doc", "read-only"), kReadOnly);
    // The click leaves this lock file in the target anyway. Creating it beforehand lets the two
    // snapshots be compared for equality.
    scratch_.file("d/NEW/DORVENCONV.LOCK");
    const auto before = platform::testing::folderContents(newDir());
    TMain& window = readyWindow();
    // The defaults are cleared by hand so that the check below sees those of this case alone.
    dialogs_.confirmDefaults.clear();
    // One answer is enough: where DORVENP.INI is present it holds plain text without a marker, so
    // the deletion question is the first to be asked.
    dialogs_.answers = {false};

    window.ConvertBtn.click();
    EXPECT_EQ(dialogs_.eventsStartingWith("confirm: "),
              std::vector<std::string>{
                  "Any existing files in the destination folder will be deleted\r"
                  "and replaced by new Dorvenhall files.\rFolder: D:\\NEW\\\r" +
                  std::string(c.otherFilesLine ? c.otherFilesLine : "") + "Are you sure ? -> No"});
    EXPECT_EQ(dialogs_.confirmDefaults, std::vector<Answer>{Answer::No});
    EXPECT_EQ(window.LastClickResult(), ClickResult::Declined);
    EXPECT_EQ(platform::testing::folderContents(newDir()), before);
  }
}

// The log is cleared at the run's start; the other files the emptying took
// are logged after that, and the report names them too.
TEST_F(ConversionRunTest, DeletedDocumentsAreListedInTheLogAndTheReport) {
  scratch_.file("d/NEW/letter.doc", "dear resident");
  scratch_.file("d/NEW/.hidden", "x");
  scratch_.file("d/NEW/OLDSTUFF.DB", "a table");
  scratch_.file("d/NEW/SUB/notes.txt", "stays");
  TMain& window = readyWindow();
  window.ConvertBtn.click();

  ASSERT_EQ(window.LastClickResult(), ClickResult::Completed);
  const std::vector<std::string>& log = window.Memo1.lines();
  ASSERT_GE(log.size(), 4u);
  // The order shows that the deleted names are kept until the log has been cleared and then
  // written between the start line and the first step. OLDSTUFF.DB was deleted too, but as a table
  // it is not listed.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"Started Converting 14:03:27", "Deleted from the target folder: .hidden",
                                      "Deleted from the target folder: letter.doc",
                                      "Started Adding CTax to Appacc 14:03:27"}));
  EXPECT_FALSE(fs::exists(newDir() / "letter.doc"));
  EXPECT_TRUE(fs::exists(newDir() / "SUB/notes.txt"));
  const std::string report = contentOf(newDir() / kReportFileName);
  EXPECT_NE(report.find("\r\nDeleted from the target folder before the conversion (not tables)\r\n"
                        "  .hidden\r\n  letter.doc\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("OLDSTUFF"), std::string::npos);
}

TEST_F(ConversionRunTest, MissingTemplateFolderStopsBeforeAnyQuestion) {
  scratch_.file("d/NEW/MINE.DB", "mine");
  TMain& window = readyWindow();
  // The folder goes after the window is ready, so it is the check made at the click that has to
  // notice.
  fs::remove_all(templates_);
  window.ConvertBtn.click();
  // The whole record is compared, so this also proves that no question was asked before the
  // message.
  EXPECT_EQ(dialogs_.events, std::vector<std::string>{"message: Folder must exist: C:\\PROGS\\CONV\\EMPTYFILES\\"});
  // "LOG" is still the first line because a refused click adds its reason without clearing the
  // log.
  EXPECT_EQ(window.Memo1.lines(),
            (std::vector<std::string>{"LOG", "Not converted: Folder must exist: C:\\PROGS\\CONV\\EMPTYFILES\\"}));
  EXPECT_EQ(window.LastClickResult(), ClickResult::TemplatesMissing);
  EXPECT_TRUE(fs::exists(newDir() / "MINE.DB"));
}

TEST_F(ConversionRunTest, TargetNotReadyEndsTheClickWithAReasonInTheLogAndOnABox) {
  struct Case {
    const char* name;
    const char* removeTemplate;  // nullptr: remove the target folder instead
    const char* reason;          // after "the target folder D:\NEW\ "
  };
  const Case cases[] = {
      {"template without appwait", "Appwait.DB", "lacks appwait.db"},
      {"target folder gone", nullptr,
       "does not exist: create it, or choose another folder for the converted data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_.reset();
    TMain& window = readyWindow();
    // The template is moved out of its folder rather than deleted, so that it can be put back for
    // the next case.
    const fs::path aside = scratch_.path() / "aside";
    if (c.removeTemplate != nullptr) {
      fs::rename(templates_ / c.removeTemplate, aside);
    } else {
      platform::testing::removeTree(newDir());
    }
    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), ClickResult::TargetNotReady);
    // Log and box give the same reason, but the log puts "Not converted: " in front and so begins
    // the sentence with a small letter.
    EXPECT_EQ(window.Memo1.lines(),
              (std::vector<std::string>{"LOG", "Not converted: the target folder D:\\NEW\\ " + std::string(c.reason)}));
    EXPECT_EQ(dialogs_.eventsStartingWith("message: "),
              std::vector<std::string>{"The target folder D:\\NEW\\ " + std::string(c.reason)});
    EXPECT_TRUE(dialogs_.cursors.empty());
    // A target that is not there cannot be locked: nothing is asked about it.
    if (c.removeTemplate == nullptr) {
      EXPECT_TRUE(dialogs_.eventsStartingWith("confirm: ").empty());
    } else {
      EXPECT_FALSE(fs::exists(newDir() / "DORVENP.INI"));
      fs::rename(aside, templates_ / c.removeTemplate);
    }
  }
}

TEST_F(ConversionRunTest, UnconnectedDatabasesAreReportedAndTheTargetIsPreparedWithoutARun) {
  TMain& window = readyWindow();
  window.Database1.disconnect();
  window.Database2.disconnect();
  window.ConvertBtnClick(&window.ConvertBtn);
  // Both databases are reported, one message each, before the deletion question. A missing
  // connection does not end the click at once.
  EXPECT_EQ(dialogs_.events[0], "message: database1 not connected");
  EXPECT_EQ(dialogs_.events[1], "message: database2 not connected");
  EXPECT_EQ(dialogs_.events[2].rfind("confirm: Any existing files", 0), 0u);
  EXPECT_EQ(dialogs_.events.size(), 3u);
  EXPECT_EQ(window.LastClickResult(), ClickResult::NotConnected);
  // This table comes from the templates, so its presence shows that the target was filled although
  // no run followed.
  EXPECT_TRUE(fs::exists(newDir() / "APPCHG.DB"));
  EXPECT_EQ(window.Memo1.lines(), (std::vector<std::string>{"LOG", "Not converted: database1 not connected",
                                                            "Not converted: database2 not connected"}));
}

// An old folder whose name two host folders answer to ends the run while it
// copies the settings file, with the cursor busy and both bars shown: the
// window is left as after a finished run, and the next run goes through. The
// second folder appears only then, past the checks that would refuse the run.
TEST_F(ConversionRunTest, SecondRunAfterAnAbortedOneStartsFromNothing) {
  TMain& window = readyWindow();
  window.Memo1.setObserver([&] {
    // The log line serves as the trigger: it is written just before the step looks up the old
    // folder, and from then on both DATA and data answer to that name.
    if (!window.Memo1.lines().empty() && window.Memo1.lines().back().starts_with("Started Copying Source Files"))
      scratch_.folder("d/data");
  });
  window.ConvertBtn.click();
  // Without this the next run would create the second folder again and fail in the same way.
  window.Memo1.setObserver(nullptr);

  EXPECT_EQ(window.LastClickResult(), ClickResult::Failed);
  const std::vector<std::string> errors = dialogs_.eventsStartingWith("error: ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("DATA"), std::string::npos) << errors[0];
  // The line before the last is the step that failed, so nothing was logged between its start and
  // the error.
  EXPECT_EQ(window.Memo1.lines().end()[-2], "Started Copying Source Files 14:03:27");
  EXPECT_EQ(window.Memo1.lines().back(), "Stopped by an error: " + errors[0]);
  EXPECT_EQ(dialogs_.cursors, (std::vector<Cursor>{Cursor::Busy, Cursor::Normal}));
  EXPECT_FALSE(window.ProgressBar1.visible());
  EXPECT_FALSE(window.ProgressBar2.visible());
  EXPECT_TRUE(window.Database1.connected());
  EXPECT_TRUE(window.Database2.connected());
  EXPECT_FALSE(fs::exists(newDir() / "DORVENP.INI"));

  // The added folder is empty, so a plain remove is enough, and DATA beside it keeps its files.
  fs::remove(d_ / "data");
  dialogs_.events.clear();
  window.ConvertBtn.click();
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed);
  EXPECT_EQ(window.Memo1.lines().front(), "Started Converting 14:03:27");
  EXPECT_EQ(window.Memo1.lines().back(), "Finished Converting 14:03:27");
  EXPECT_TRUE(dialogs_.eventsStartingWith("error: ").empty());
  // Hiding the bar does not reset it: after a full run it stays at 100.
  EXPECT_TRUE(window.ProgressBar1.visible() == false && window.ProgressBar1.position() == 100);
  EXPECT_EQ(contentOf(newDir() / "DORVENP.INI"), "[Path]\r\nOwn=1\r\n[Conversions]\r\nTo Ledvia=10/05/2016\r\n");
}

// A settings file that cannot be written ends the run before the reconnection
// with an error naming the file.
TEST_F(ConversionRunTest, UnwritableMarkerEndsTheRunNamingTheFile) {
  TMain& window = readyWindow();
  // With no settings file in the old folder there is none to copy, so the name is still free in
  // the target when the hook below needs it.
  fs::remove(old_ / "DORVENP.INI");
  // A folder takes the name of the settings file while the final message is open, just before the
  // marker is due, and so the write cannot succeed.
  dialogs_.onMessage = [&](const std::string&) { fs::create_directory(newDir() / "DORVENP.INI"); };
  window.ConvertBtn.click();
  // The click counts as failed although the final message had already been shown.
  EXPECT_EQ(window.LastClickResult(), ClickResult::Failed);
  const std::vector<std::string> errors = dialogs_.eventsStartingWith("error: ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("DORVENP.INI"), std::string::npos) << errors[0];
}

// Only a run whose check balances is a success. Each way a run can go through
// every step and still not balance ends with a message naming the report,
// the log saying the same, no conversion mark, and the window idle with both
// databases connected again.
TEST_F(ConversionRunTest, OnlyARunWhoseCheckBalancesIsMarkedAsConverted) {
  // `arrange` is called on a ready window just before the click, so it can change the folders as
  // well as the controls. `message` is compared as a beginning, since one of the texts goes on
  // with details.
  struct Case {
    const char* name;
    std::function<void(TMain&)> arrange;
    RunOutcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {"balanced", [](TMain&) {}, RunOutcome::Balanced, "Finished converting."},
      {"a template holding a record: one side record too many",
       [this](TMain&) {
         testing::putARecordInASideTemplate(templates_);
       },
       RunOutcome::Differences, "Converted, but the check found differences: see D:\\NEW\\dorvenconv-report.txt"},
      {"a folder where the check reads an archive table",
       [this](TMain&) { testing::putAFolderNamedAsAnArchiveTable(old_); },
       RunOutcome::CheckNotCompleted, "Converted, but the check could not be completed: "},
      {"the archive table the residents would go to refuses them",
       [this](TMain& window) {
         testing::putANarrowLastArchiveTable(old_);
         window.ArchiveCheckBox.setChecked(true);
         window.DateTimePicker2.setDate(EncodeDate(2016, 5, 1));
       },
       RunOutcome::ArchivingUndone,
       "Converted, but the archiving was undone and no resident was archived: see D:\\NEW\\dorvenconv-report.txt"},
      {"an archiving a crashed run left is undone, and this run does not archive",
       [this](TMain&) {
         // The move is created and dropped at the end of the lambda without being carried through.
         // That is how the old folder comes to look as a crashed run leaves it.
         ArchiveMove unfinished(platform::hostStorage(), old_,
                                       ArchivePlan{"ARCRES09.DB", false, "APPRES.DB", {}});
       },
       RunOutcome::ArchivingUndone,
       "Converted, but the archiving was undone and no resident was archived: see D:\\NEW\\dorvenconv-report.txt"},
      {"an archiving a crashed run left is undone, and this run archives again",
       [this](TMain& window) {
         // The same left-over as in the case above, but with archiving switched on for this run.
         // It then ends as balanced, so an undone archiving counts against a run only when the run
         // does not archive anew.
         ArchiveMove unfinished(platform::hostStorage(), old_,
                                       ArchivePlan{"ARCRES09.DB", false, "APPRES.DB", {}});
         window.ArchiveCheckBox.setChecked(true);
         window.DateTimePicker2.setDate(EncodeDate(2016, 5, 1));
       },
       RunOutcome::Balanced, "Finished converting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_.reset();
    // One of the cases puts a folder into old_, so entries are removed with remove_all, unlike in
    // the constructor.
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
    scratch_.file("d/DATA/DORVENP.INI", "[Path]\r\nOwn=1\r\n");
    // The target is not emptied between the cases, so the marker of the balanced first case is
    // still there when the second one starts. The run itself has to get rid of it.
    TMain& window = readyWindow();
    c.arrange(window);

    window.ConvertBtn.click();

    const bool balanced = c.outcome == RunOutcome::Balanced;
    // The three outcomes that are not balanced share one click result. LastRunEnd() is what tells
    // them apart.
    EXPECT_EQ(window.LastClickResult(), balanced ? ClickResult::Completed : ClickResult::FinishedWithDifferences);
    EXPECT_EQ(window.LastRunEnd().outcome, c.outcome);
    const std::vector<std::string> messages = dialogs_.eventsStartingWith("message: ");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind(c.message, 0), 0u) << messages.back();
    // This looks at all the messages, not just the last, so a success message followed by a
    // warning would fail as well.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Finished converting."), balanced ? 1 : 0);
    const std::string settings = contentOf(newDir() / "DORVENP.INI");
    EXPECT_EQ(settings.find("[Conversions]\r\nTo Ledvia=10/05/2016\r\n") != std::string::npos, balanced) << settings;
    // The check before this one looks for the complete section with its date; this one makes sure
    // that a run that does not balance leaves not even the key behind.
    EXPECT_EQ(settings.find("To Ledvia") != std::string::npos, balanced) << settings;
    // A balanced run is left out because its log ends with "Finished Converting" and the time, not
    // with the text of the message.
    if (!balanced) {
      EXPECT_EQ(window.Memo1.lines().back(), messages.back());
    }
    EXPECT_TRUE(fs::exists(newDir() / "dorvenconv-report.txt"));
    EXPECT_TRUE(dialogs_.eventsStartingWith("error: ").empty());
    EXPECT_EQ(window.CurrentCursor(), Cursor::Normal);
    EXPECT_FALSE(window.ProgressBar1.visible());
    EXPECT_TRUE(window.Database1.connected());
    EXPECT_TRUE(window.Database2.connected());
  }
}

TEST_F(ConversionRunTest, LedgerStartDateAndDebitCodesComeFromTheWindow) {
  struct Case {
    int year, month, day;
    int itemIndex;
    const char* monthEnd;
    bool debitOnFirst;
    const char* code;
    const char* text;
  };
  // The month end depends on month and year, not on the day: 01/02/2016 and 29/02/2016 both give
  // 29/02/2016, while 14/02/2015 gives 28/02/2015. Item 0 debits on the first; item 1 and no
  // selection, -1, both mean the end of the month.
  const Case cases[] = {
      {2016, 2, 1, 0, "29/02/2016", true, "MSTA", "mthly start of the mth"},
      {2016, 2, 29, 1, "29/02/2016", false, "MEND", "mthly end of the mth"},
      {2015, 2, 14, 0, "28/02/2015", true, "MSTA", "mthly start of the mth"},
      {2016, 12, 31, 1, "31/12/2016", false, "MEND", "mthly end of the mth"},
      {2016, 12, 1, -1, "31/12/2016", false, "MEND", "mthly end of the mth"},
  };
  TMain& window = main();
  // The step is called directly and no run takes place, so the window is created without setting
  // up folders.
  window.FormCreate(FolderSetUp::Skip);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.day << "/" << c.month << "/" << c.year << " item " << c.itemIndex);
    // The 0.75 adds a time of 18:00 to the picked day. The expected start date has none, so the
    // step must cut it off.
    window.DateTimePicker1.setDate(EncodeDate(c.year, c.month, c.day) + 0.75);
    window.RadioGroup1.setItemIndex(c.itemIndex);
    window.SetNewLedgerStartDate();
    EXPECT_EQ(window.RunSettings.LedgerStartDate, EncodeDate(c.year, c.month, c.day));
    EXPECT_EQ(window.RunSettings.QueryStartDate, window.RunSettings.LedgerStartDate);
    EXPECT_EQ(DateToText(window.RunSettings.LedgerStartMonthEnd), c.monthEnd);
    EXPECT_EQ(window.RunSettings.DebitOnFirst, c.debitOnFirst);
    EXPECT_EQ(window.RunSettings.DebitFrequencyCode, c.code);
    EXPECT_EQ(window.RunSettings.DebitFrequencyText, c.text);
  }
}

}  // namespace
}  // namespace dorven::app

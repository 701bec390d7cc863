/*
 * Turns the sample command's arguments into settings and a folder, has writeSampleFolder write it,
 * and reports the result in one line. Arguments are read left to right, and the first wrong one
 * ends the run with kExitUsage before writing starts. An exception from the writing becomes a
 * message on err and kExitFailure. Help and results go to out, complaints to err.
 */
#include "ui/cli/SampleCommand.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>

#include "platform/Utf8Path.h"
#include "sample/SampleFolder.h"
#include "ui/cli/Commands.h"

namespace dorven::ui {

namespace {

// The ledger of the largest folder still fits its table's 65535 blocks.
constexpr int kMostResidents = 200'000;

const char* formName(sample::TableForm form) {
  switch (form) {
    case sample::TableForm::Keyed: return "keyed tables, code page 1252";
    case sample::TableForm::Unkeyed: return "unkeyed tables, code page 1252";
    case sample::TableForm::Oldest850: return "keyed tables, code page 850, level 4 where the fields allow";
  }
  // Reached by a value without a case above. With no default in the switch, compilers can warn
  // when a new form lacks its name here.
  return "";
}

// The defaults, kMostResidents and kFullArchiveFrom are printed from the code, so they follow a
// change; the other figures are plain text and have to be kept in step by hand.
void printHelp(std::ostream& out) {
  const sample::SampleSettings defaults;
  out << "usage: dorvenconv-cli sample --out DIR [--residents N] [--seed N]\n\n"
         "Writes a made-up version 2 data folder into DIR (created with its parents;\n"
         "a DIR that already holds files is refused and left alone).\n\n"
         "  --out DIR        the folder to write\n"
         "  --residents N    residents in APPRES, 1 to "
      << kMostResidents << " (default " << defaults.residents
      << "); rooms are half as many,\n"
         "                   ledger rows about 20 a resident\n"
         "  --seed N         chooses the data and the folder's form (default "
      << defaults.seed
      << "):\n"
         "                   odd seeds hold an archive table ARCRES01 (a full one of\n"
         "                   500000 bytes or more from "
      << sample::kFullArchiveFrom
      << " residents); (N / 2) % 3 gives\n"
         "                   0 keyed tables, 1 unkeyed tables, 2 code page 850 and level 4\n"
         "  --help           show this text\n";
}

template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text that is empty, does not start with a number or overflows Number sets error. The end test
  // refuses leftovers: "12x" parses as 12 but stops at the x.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Returns the exit status, so that a caller can complain and leave in one statement.
int usageError(std::ostream& err, const std::string& what) {
  err << "dorvenconv-cli sample: " << what << "\n"
      << "usage: dorvenconv-cli sample --out DIR [--residents N] [--seed N] (sample --help)\n";
  return kExitUsage;
}

}  // namespace

int runSample(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  sample::SampleSettings settings;
  std::optional<std::filesystem::path> folder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      printHelp(out);
      return kExitOk;
    }
    if (option != "--out" && option != "--residents" && option != "--seed")
      return usageError(err, "unknown option '" + option + "'");
    // Checked before ++i below, which would otherwise read past the last argument. The next word
    // is taken as the value even if it starts with dashes, and a repeated option overwrites the
    // earlier value.
    if (i + 1 == args.size()) return usageError(err, option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--out") {
      if (value.empty()) return usageError(err, "--out needs a folder");
      folder = platform::pathFromUtf8(value);
    } else if (option == "--residents") {
      const auto n = parseNumber<int>(value);
      // The empty optional is tested first, since *n may be read only when parsing succeeded.
      if (!n || *n < 1 || *n > kMostResidents)
        return usageError(err, "--residents takes a whole number from 1 to " + std::to_string(kMostResidents) +
                                   ", not '" + value + "'");
      settings.residents = *n;
    } else {
      // Parsed as unsigned, so "-1" is refused rather than wrapped round to a huge seed.
      const auto n = parseNumber<std::uint64_t>(value);
      if (!n) return usageError(err, "--seed takes a whole number of 0 or more, not '" + value + "'");
      settings.seed = *n;
    }
  }
  // Can be judged only after the loop, because the options come in any order.
  if (!folder) return usageError(err, "--out DIR is required");
  try {
    const sample::SampleSummary summary = sample::writeSampleFolder(*folder, settings);
    out << "Wrote " << folder->string() << ": " << summary.residents << " residents, " << summary.rooms
        << " rooms, " << summary.ledgerRows << " ledger rows; " << formName(summary.variant.form);
    if (summary.variant.archive) out << "; " << summary.archived << " archived residents in ARCRES01";
    out << "\n";
    return kExitOk;
  } catch (const std::exception& e) {
    err << "dorvenconv-cli: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace dorven::ui

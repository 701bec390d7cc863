#pragma once
// A made-up version 2 data folder, as `dorvenconv-cli sample` writes it: every
// table the conversion reads, in its version 2 layout (templates/schema.txt),
// filled from a seed with the variety real data has, plus the data's settings
// file DORVENP.INI. The same seed and size always give the same bytes.
//
// The seed also chooses the folder's form: tables keyed as the application
// keeps them, or none keyed, or the oldest form (code page 850, level 4 where
// the fields allow it); and whether an archive table ARCRES01 is present.

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace dorven::sample {

// The folder already holds a file or folder; nothing was written.
class FolderNotEmptyError : public std::runtime_error {
 public:
  explicit FolderNotEmptyError(const std::filesystem::path& folder);
};

// Residents in the residents table at which the archive table is made full,
// that is 500000 bytes or more: the size at which the conversion starts a new one.
inline constexpr int kFullArchiveFrom = 5000;
inline constexpr std::uint64_t kFullArchiveBytes = 500000;

struct SampleSettings {
  int residents = 200;    // in APPRES; rooms are half as many, ledger rows about 20 each
  std::uint64_t seed = 1;
};

enum class TableForm { Keyed, Unkeyed, Oldest850 };

struct SampleVariant {
  TableForm form;
  bool archive;  // the folder holds ARCRES01
};

// Odd seeds hold an archive; (seed / 2) % 3 gives the form: 0 keyed, 1 unkeyed, 2 oldest.
SampleVariant variantForSeed(std::uint64_t seed);

struct SampleSummary {
  SampleVariant variant;
  int residents;
  int archived;
  int rooms;
  std::uint64_t ledgerRows;
};

// Creates `folder` with its parents when missing and writes the sample into it.
// Throws FolderNotEmptyError, std::invalid_argument for fewer than one
// resident, the engine's errors, platform::IoError.
SampleSummary writeSampleFolder(const std::filesystem::path& folder, const SampleSettings& settings);

}  // namespace dorven::sample

#pragma once
// Locating the real third-party Paradox sample tables for tests. They sit
// beside the checkout (../shared/paradox-samples) and are never copied in.

#include <filesystem>
#include <gtest/gtest.h>

namespace dorven::testsupport {

inline std::filesystem::path samplesDir() { return DORVEN_SAMPLES_DIR; }

inline bool samplesPresent() { return std::filesystem::is_directory(samplesDir()); }

}  // namespace dorven::testsupport

// Skips the current test, visibly, where the sample folder is absent.
#define DORVEN_REQUIRE_SAMPLES()                                                     \
  do {                                                                               \
    if (!::dorven::testsupport::samplesPresent())                                    \
      GTEST_SKIP() << "paradox samples not found at "                                \
                   << ::dorven::testsupport::samplesDir().string();                  \
  } while (0)

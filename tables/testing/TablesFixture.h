#pragma once
// For tests of the data-access layer: a scratch folder mapped as drive C:,
// with a database on C:\DATA, and the real sample tables copied in on demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/DriveMap.h"
#include "platform/testing/ScratchFolder.h"
#include "tables/Database.h"
#include "testing/Samples.h"

namespace dorven::tables::testing {

class TablesFixture : public ::testing::Test {
 protected:
  TablesFixture() : data_(scratch_.folder("data")) {
    auto drives = std::make_shared<const platform::DriveMap>(std::vector<platform::DriveMap::Drive>{{'C', scratch_.path()}});
    database_.setFileSystem(platform::hostStorage(), drives);
    database_.params().push_back("path=C:\\DATA");
  }

  // Copies a sample table's files (NAME.*) into the data folder.
  void copySample(const std::string& stem) {
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::samplesDir()))
      if (entry.path().stem() == stem) std::filesystem::copy_file(entry.path(), data_ / entry.path().filename());
  }

  const std::filesystem::path& dataFolder() const { return data_; }

  platform::testing::ScratchFolder scratch_;
  std::filesystem::path data_;
  Database database_{"DORVENDB"};
};

}  // namespace dorven::tables::testing

// Log files: a trace asked for before the data folder exists still lands in it.
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "core/fs/files.h"

namespace mirevo {
namespace {

TEST(AppendFile, CreatesAMissingFolderAndAppends) {
  testing::TempDir dir;
  const auto log = dir.path() / "not" / "yet" / "trace.log";
  fs::appendFile(log, "one\n");
  fs::appendFile(log, "two\n");
  EXPECT_EQ(fs::readFile(log), std::optional<std::string>("one\ntwo\n"));
}

}  // namespace
}  // namespace mirevo

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "core/fs/files.h"
#include "core/startup/data_folder.h"
#include "core/startup/launch.h"

using namespace mirevo::startup;
namespace stdfs = std::filesystem;

using mirevo::testing::TempDir;

TEST(AddressList, KeepsTwentyAddressesAndSkipsOptionsAndBlanks) {
  std::vector<std::string> args;
  args.push_back("--relaunched");
  args.push_back("   ");
  args.push_back("");
  for (int i = 0; i < 25; ++i) args.push_back("site" + std::to_string(i) + ".test");
  auto list = addressList(args);
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), "site0.test");
  EXPECT_EQ(list.back(), "site19.test");
}

TEST(AddressList, ExistingAbsolutePathsBecomeFileUrls) {
  TempDir dir;
  std::ofstream(dir.path() / "my page#1.html") << "x";
  const std::string existing = (dir.path() / "my page#1.html").string();
  const std::string missing = (dir.path() / "missing.html").string();
  auto list = addressList({" " + existing + " ", missing, "relative.html", "example.com search words"});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], "file://" + dir.path().string() + "/my%20page%231.html");
  EXPECT_EQ(list[1], missing);
  EXPECT_EQ(list[2], "relative.html");
  EXPECT_EQ(list[3], "example.com search words");
}

TEST(Handover, WrittenFilesAreTakenInOrderAndDeleted) {
  TempDir dir;
  const auto inbox = dir.path() / "inbox";
  ASSERT_TRUE(writeHandover(inbox, {"b.test", "c.test"}, 2000, 7));
  ASSERT_TRUE(writeHandover(inbox, {"a.test"}, 1000, 9));
  EXPECT_EQ(mirevo::fs::readFile(inbox / "2000-7.txt").value_or(""), "b.test\nc.test");
  // A partial file of a writer still at work is never read.
  std::ofstream(inbox / "500-1.tmp") << "half";
  std::ofstream(inbox / "3000-1.txt") << "  x.test \r\n\r\n\t\n";
  auto lines = takeHandovers(inbox);
  EXPECT_EQ(lines, (std::vector<std::string>{"a.test", "b.test", "c.test", "x.test"}));
  EXPECT_FALSE(stdfs::exists(inbox / "2000-7.txt"));
  EXPECT_TRUE(stdfs::exists(inbox / "500-1.tmp"));
  EXPECT_TRUE(takeHandovers(inbox).empty());
}

TEST(Handover, LimitsFilesAndLinesPerTake) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 30; ++i) many += "l" + std::to_string(i) + "\n";
  for (int f = 0; f < 25; ++f) std::ofstream(dir.path() / (std::to_string(100 + f) + "-1.txt")) << many;
  EXPECT_EQ(takeHandovers(dir.path()).size(), 20u * 20u);
  EXPECT_EQ(takeHandovers(dir.path()).size(), 5u * 20u);
}

TEST(DataFolder, PortableMarkersAndFallbacks) {
  TempDir dir;
  const auto program = dir.path() / "app";
  stdfs::create_directories(program);
  DataFolderInputs in{program, (dir.path() / "xdg").string(), "/home/nobody"};
  EXPECT_EQ(resolveDataFolder(in), dir.path() / "xdg" / "Mirevo");
  in.xdgDataHome = "relative/ignored";
  EXPECT_EQ(resolveDataFolder(in), stdfs::path("/home/nobody/.local/share/Mirevo"));

  // An empty Data folder turns portable mode on by itself; the probe is removed again.
  stdfs::create_directories(program / "Data");
  EXPECT_EQ(resolveDataFolder(in), program / "Data");
  EXPECT_FALSE(stdfs::exists(program / "Data" / ".write-test"));
  stdfs::remove_all(program / "Data");

  std::ofstream(program / "portable.txt") << "";
  EXPECT_EQ(resolveDataFolder(in), program / "Data");
  EXPECT_TRUE(stdfs::is_directory(program / "Data"));
}

TEST(DataFolder, UnwritableProgramFolderFallsBackToTheUserFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  TempDir dir;
  const auto program = dir.path() / "ro";
  stdfs::create_directories(program);
  std::ofstream(program / "portable.txt") << "";
  stdfs::permissions(program, stdfs::perms::owner_read | stdfs::perms::owner_exec);
  DataFolderInputs in{program, (dir.path() / "xdg").string(), ""};
  EXPECT_EQ(resolveDataFolder(in), dir.path() / "xdg" / "Mirevo");
  stdfs::permissions(program, stdfs::perms::owner_all);
}

TEST(CrashLog, LineFormat) {
  EXPECT_EQ(crashLine(1700000000123, "main.cpp:12: boom"), "[1700000000123] Mirevo 0.1.0 crashed: main.cpp:12: boom\n");
  EXPECT_EQ(crashLine(-5, "x"), "[0] Mirevo 0.1.0 crashed: x\n");
}

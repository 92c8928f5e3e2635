// The detector's files downloaded from a server on this machine: order, `.part` files and
// their resume, files already in place, the completion mark, failures in words, the base
// address setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "common/file_server.h"
#include "common/temp_dir.h"
#include "core/fs/files.h"
#include "core/models/detector_download.h"
#include "core/models/detector_files.h"
#include "core/settings/settings_defaults.h"

namespace mirevo::models {
namespace {

using mirevo::testing::FileServer;
using mirevo::testing::TempDir;

// A tiny model: the published file names with bodies the test can recognise. The third
// shard is larger than three pieces, so that it arrives in several and a connection can drop
// twice in it.
std::map<std::string, std::string> tinyModel() {
  std::map<std::string, std::string> files;
  for (std::string_view name : kDetectorFiles) files[std::string(name)] = "body of " + std::string(name);
  files["model.json"] = R"({"format":"graph-model","weightsManifest":[]})";
  files["group1-shard3of5.bin"] = std::string(kPieceBytes * 3 + 123, 'x');
  return files;
}

class DetectorDownloadTest : public ::testing::Test {
 protected:
  TempDir dir;
  FileServer server;
  std::map<std::string, std::string> files = tinyModel();
  std::vector<std::uint64_t> progress;

  void serve(const std::map<std::string, FileServer::File>& special = {}) {
    for (const auto& [name, body] : files) {
      FileServer::File f{body};
      if (auto it = special.find(name); it != special.end()) {
        f = it->second;
        f.body = body;
      }
      server.put("/m/" + name, f);
    }
  }
  std::optional<std::string> run(const std::atomic<bool>* cancel = nullptr) {
    DownloadSpec spec;
    spec.dataDir = dir.path();
    spec.base = server.url("/m/");
    spec.progress = [this](std::uint64_t n) { progress.push_back(n); };
    spec.cancel = cancel;
    return downloadDetector(spec);
  }
  std::filesystem::path folder() const { return detectorFolder(dir.path()); }
  std::uint64_t totalBytes() const {
    std::uint64_t n = 0;
    for (const auto& [name, body] : files) n += body.size();
    return n;
  }
  void expectAllInPlace() {
    for (const auto& [name, body] : files) {
      EXPECT_EQ(fs::readFile(folder() / name), body) << name;
      EXPECT_FALSE(std::filesystem::exists(folder() / (name + ".part"))) << name;
    }
    EXPECT_EQ(fs::readFile(folder() / ".complete"), "ok");
    EXPECT_TRUE(detectorPresent(dir.path()));
  }
};

TEST_F(DetectorDownloadTest, FetchesEveryFileInOrderAndMarksTheDownloadComplete) {
  serve();
  EXPECT_FALSE(detectorPresent(dir.path()));
  EXPECT_EQ(run(), std::nullopt);
  expectAllInPlace();
  std::vector<std::string> asked;
  for (const auto& r : server.requests()) asked.push_back(r.path);
  std::vector<std::string> expected;
  for (std::string_view name : kDetectorFiles) expected.push_back("/m/" + std::string(name));
  EXPECT_EQ(asked, expected);
  // The count grows with every piece and ends at the whole size.
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), totalBytes());
  EXPECT_GE(progress.size(), files.size() + 2) << "the large shard arrives in four pieces";
}

TEST_F(DetectorDownloadTest, AConnectionThatDropsHalfWayIsResumedWhereItEnded) {
  FileServer::File dropping;
  dropping.dropAfter = kPieceBytes + 1000;  // one whole piece and some more
  dropping.drops = 2;
  serve({{"group1-shard3of5.bin", dropping}});
  EXPECT_EQ(run(), std::nullopt);
  expectAllInPlace();
  std::vector<std::string> ranges;
  for (const auto& r : server.requests()) {
    if (r.path == "/m/group1-shard3of5.bin") ranges.push_back(r.range);
  }
  const auto first = std::to_string(kPieceBytes + 1000);
  const auto second = std::to_string(2 * (kPieceBytes + 1000));
  EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=" + first + "-", "bytes=" + second + "-"}));
}

TEST_F(DetectorDownloadTest, ARestartSkipsFinishedFilesAndResumesTheInterruptedOne) {
  serve();
  const std::string& shard3 = files["group1-shard3of5.bin"];
  dir.write("models/nudenet/model.json", files["model.json"]);
  dir.write("models/nudenet/group1-shard1of5.bin", files["group1-shard1of5.bin"]);
  dir.write("models/nudenet/group1-shard2of5.bin", "");  // empty: fetched again
  dir.write("models/nudenet/group1-shard3of5.bin.part", shard3.substr(0, 5000));
  EXPECT_EQ(run(), std::nullopt);
  expectAllInPlace();
  EXPECT_EQ(server.countOf("/m/model.json"), 0u);
  EXPECT_EQ(server.countOf("/m/group1-shard1of5.bin"), 0u);
  EXPECT_EQ(server.countOf("/m/group1-shard2of5.bin"), 1u);
  for (const auto& r : server.requests()) {
    if (r.path == "/m/group1-shard3of5.bin") {
      EXPECT_EQ(r.range, "bytes=5000-");
    }
  }
  // Files already in place count towards the bytes from the start.
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.front(), files["model.json"].size() + files["group1-shard1of5.bin"].size());
  EXPECT_EQ(progress.back(), totalBytes());
}

TEST_F(DetectorDownloadTest, AServerThatIgnoresRangesGivesTheWholeFileAgain) {
  FileServer::File whole;
  whole.ignoreRange = true;
  serve({{"group1-shard3of5.bin", whole}});
  // What a partial file from another server holds must not stay in front of the new body.
  dir.write("models/nudenet/group1-shard3of5.bin.part", std::string(7000, 'q'));
  EXPECT_EQ(run(), std::nullopt);
  expectAllInPlace();
}

TEST_F(DetectorDownloadTest, FailuresStopTheDownloadAndSayWhichFile) {
  struct Case {
    const char* name;
    FileServer::File file;
    std::string error;
  };
  FileServer::File missing;
  missing.status = 404;
  FileServer::File empty;
  const std::vector<Case> cases = {
      {"group1-shard2of5.bin", missing, "group1-shard2of5.bin: the server answered HTTP 404"},
      {"group1-shard4of5.bin", empty, "group1-shard4of5.bin: the server sent an empty file"},
  };
  for (const auto& c : cases) {
    TempDir fresh;
    FileServer s;
    for (const auto& [name, body] : files) s.put("/m/" + name, body);
    FileServer::File f = c.file;
    if (c.error.find("empty") == std::string::npos) f.body = files[c.name];
    s.put("/m/" + std::string(c.name), f);
    DownloadSpec spec;
    spec.dataDir = fresh.path();
    spec.base = s.url("/m/");
    EXPECT_EQ(downloadDetector(spec), c.error) << c.name;
    EXPECT_FALSE(detectorPresent(fresh.path()));
    EXPECT_EQ(s.countOf("/m/group1-shard5of5.bin"), 0u) << "later files are not asked for";
  }

  // Nothing listens: the error names the file and what the network said.
  TempDir fresh;
  DownloadSpec spec;
  spec.dataDir = fresh.path();
  spec.base = "http://127.0.0.1:1/m/";
  const auto error = downloadDetector(spec);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("model.json: ", 0), 0u) << *error;

  // The model folder cannot be made: a file stands where it should be.
  TempDir blocked;
  blocked.write("models", "not a folder");
  spec.dataDir = blocked.path();
  const auto folderError = downloadDetector(spec);
  ASSERT_TRUE(folderError.has_value());
  EXPECT_EQ(folderError->rfind("could not create the model folder", 0), 0u) << *folderError;
}

TEST_F(DetectorDownloadTest, AFileLargerThanFortyMegabytesIsNotTakenForTheDetector) {
  files["group1-shard1of5.bin"] = std::string(kMaxFileBytes + 1, 'z');
  serve();
  EXPECT_EQ(run(), "group1-shard1of5.bin: the file is larger than 40 MB, so it is not the detector's");
  EXPECT_FALSE(std::filesystem::exists(folder() / "group1-shard1of5.bin.part"));
  EXPECT_FALSE(detectorPresent(dir.path()));
}

TEST_F(DetectorDownloadTest, ACancelledDownloadStopsSoon) {
  FileServer::File slow;
  slow.delay = std::chrono::seconds(20);
  serve({{"model.json", slow}});
  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(&cancel), "the download was stopped");
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(detectorPresent(dir.path()));
}

TEST(DetectorFiles, TheBaseAddressComesFromTheSettingWhenItIsUsable) {
  settings::Record record = settings::defaults();
  EXPECT_EQ(detectorBase(record), kDefaultDetectorUrl);
  struct Case {
    const char* setting;
    std::string base;
  };
  const Case cases[] = {
      {"https://mirror.example/nudenet", "https://mirror.example/nudenet/"},
      {"  https://mirror.example/n/  ", "https://mirror.example/n/"},
      {"http://127.0.0.1:8080/m/", "http://127.0.0.1:8080/m/"},  // this machine (tests)
      {"http://mirror.example/n/", std::string(kDefaultDetectorUrl)},
      {"ftp://mirror.example/n/", std::string(kDefaultDetectorUrl)},
      {"https://mirror.example/n/?x=1", std::string(kDefaultDetectorUrl)},
      {"", std::string(kDefaultDetectorUrl)},
  };
  for (const auto& c : cases) {
    record[std::string(kDetectorUrlKey)] = c.setting;
    EXPECT_EQ(detectorBase(record), c.base) << c.setting;
  }
  record[std::string(kDetectorUrlKey)] = 42;
  EXPECT_EQ(detectorBase(record), kDefaultDetectorUrl);
}

TEST(DetectorFiles, ProgressRecords) {
  EXPECT_EQ(downloadingRecord(0), nlohmann::json({{"state", "downloading"}, {"mb", 0}}));
  EXPECT_EQ(downloadingRecord((std::uint64_t(3) << 20) + (std::uint64_t(1) << 19)),
            nlohmann::json({{"state", "downloading"}, {"mb", 4}}));
  EXPECT_EQ(errorRecord("model.json: timed out"), nlohmann::json({{"state", "error"}, {"error", "model.json: timed out"}}));
  EXPECT_EQ(errorRecord(std::string(1000, 'e'))["error"].get<std::string>().size(), 300u);
  EXPECT_EQ(readyRecord(), nlohmann::json({{"state", "ready"}}));
}

}  // namespace
}  // namespace mirevo::models

// Site icons on disk: the host key, what counts as an icon, and the cache folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "core/fs/files.h"
#include "core/imgcache/icon_files.h"
#include "core/imgcache/icon_host.h"
#include "core/imgcache/icon_kind.h"

using namespace mirevo::imgcache;

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

TEST(IconHost, NormalForms) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: no icon file
  };
  const Case cases[] = {
      {"Example.COM", "example.com"},
      {"  www.Example.com.. ", "example.com"},
      {"www.www.example.com", "www.example.com"},  // one leading "www." only
      {"sub-1.example.org", "sub-1.example.org"},
      {"xn--bcher-kva.example", "xn--bcher-kva.example"},
      {"localhost", nullptr},                       // no dot
      {"192.168.1.5", nullptr},                     // no letter
      {"127.0.0.1.", nullptr},
      {"-bad.example", nullptr},
      {".example.com", nullptr},
      {"a..example.com", nullptr},
      {"../etc/passwd", nullptr},
      {"example.com/x", nullptr},
      {"example.com:8080", nullptr},
      {"exa mple.com", nullptr},
      {"bücher.example", nullptr},  // only the ASCII form names a file
      {"", nullptr},
      {"www.", nullptr},
  };
  for (const auto& c : cases) {
    auto got = normaliseIconHost(c.in);
    if (c.out) {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.out) << c.in;
    } else {
      EXPECT_FALSE(got) << c.in << " -> " << got.value_or("");
    }
  }
  EXPECT_TRUE(normaliseIconHost(std::string(249, 'a') + ".com"));   // 253 characters
  EXPECT_FALSE(normaliseIconHost(std::string(250, 'a') + ".com"));  // 254
}

TEST(IconKind, AcceptedKindsBySignature) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    const char* type;  // nullptr: not an icon
  };
  const Case cases[] = {
      {kPng, "image/png"},
      {"\xFF\xD8\xFF\xE0xx"s, "image/jpeg"},
      {"GIF89a..."s, "image/gif"},
      {"\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, nullptr},
      {"BM\x36\x00"s, "image/bmp"},
      {"\n\n  \t<svg xmlns='http://www.w3.org/2000/svg'/>"s, "image/svg+xml"},
      {"<?xml version='1.0'?>\n<SVG viewBox='0 0 1 1'></SVG>"s, "image/svg+xml"},
      {"<!doctype html><html><body>Not found</body></html>"s, nullptr},  // an error page
      {"<html>" + std::string(600, ' ') + "<svg>"s, nullptr},            // too late to count
      {"x<svg>"s, nullptr},
      {"\x00\x00\x02\x00"s, nullptr},  // a cursor file
      {""s, nullptr},
  };
  for (const auto& c : cases) {
    auto got = iconContentType(c.bytes);
    if (c.type) {
      ASSERT_TRUE(got) << c.bytes;
      EXPECT_EQ(*got, c.type) << c.bytes;
    } else {
      EXPECT_FALSE(got) << c.bytes;
    }
  }
  EXPECT_TRUE(iconContentType(kPng + std::string(kMaxIconBytes - kPng.size(), 'x')));
  EXPECT_FALSE(iconContentType(kPng + std::string(kMaxIconBytes - kPng.size() + 1, 'x')));
  EXPECT_FALSE(iconContentType(kPng + std::string(500 * 1024, 'x')));  // a 500 KiB icon
}

TEST(IconFiles, OnlyAcceptedIconsUnderTheirKey) {
  mirevo::testing::TempDir dir;
  IconFiles files(dir.path());
  EXPECT_FALSE(files.read("example.com"));
  EXPECT_TRUE(files.write("example.com", kPng));  // creates the folder
  auto icon = files.read("example.com");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->contentType, "image/png");
  EXPECT_EQ(icon->bytes, kPng);
  EXPECT_EQ(*mirevo::fs::readFile(dir / "favicons/example.com"), kPng);  // the bytes as they came

  EXPECT_FALSE(files.write("other.com", "<html>404</html>"));
  EXPECT_FALSE(std::filesystem::exists(dir / "favicons/other.com"));
  // Keys that are not in normal form never name a file, inside the folder or out of it.
  for (const char* key : {"../outside.com", "Example.com", "localhost", "a/b.com", ""}) {
    EXPECT_FALSE(files.write(key, kPng)) << key;
    EXPECT_FALSE(files.read(key)) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "outside.com"));

  // A file that is no longer an icon reads as missing.
  dir.write("favicons/broken.com", "<!doctype html>");
  EXPECT_FALSE(files.read("broken.com"));
  dir.write("favicons/huge.com", kPng + std::string(kMaxIconBytes, 'x'));
  EXPECT_FALSE(files.read("huge.com"));
}

}  // namespace

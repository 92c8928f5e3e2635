// The hand-over inbox: files that a second launch (or anyone who can write the data
// folder) leaves for the running browser.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/startup/launch.h"
#include "core/text/utf8.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto inbox = fuzz::scratchFolder() / "inbox";
  std::error_code ec;
  std::filesystem::remove_all(inbox, ec);
  std::filesystem::create_directories(inbox);
  const int files = in.ConsumeIntegralInRange(1, 3);
  for (int i = 0; i < files; ++i) {
    const std::string name = std::to_string(1000 + i) + (in.ConsumeBool() ? ".txt" : ".tmp");
    fuzz::writeBytes(inbox / name, in.ConsumeRandomLengthString(2048));
  }
  const auto lines = startup::takeHandovers(inbox, 2, 5);
  FUZZ_CHECK(lines.size() <= 10, "%zu lines", lines.size());
  for (const auto& line : lines) {
    FUZZ_CHECK(!line.empty() && line.find('\n') == std::string::npos, "[%s]", line.c_str());
  }

  // What a second launch writes, the first reads back line for line.
  std::vector<std::string> args;
  while (in.remaining_bytes() > 0 && args.size() < 20) args.push_back(in.ConsumeRandomLengthString(200));
  std::filesystem::remove_all(inbox, ec);
  if (startup::writeHandover(inbox, args, 1, 2)) {
    bool breaksLines = false;
    std::vector<std::string> expected;
    for (const auto& a : args) {
      breaksLines = breaksLines || a.find_first_of("\r\n") != std::string::npos;
      const std::string_view t = text::trim(a);
      if (!t.empty()) expected.emplace_back(t);
    }
    const auto back = startup::takeHandovers(inbox, 20, 20);
    if (!breaksLines) FUZZ_CHECK(back == expected, "%zu lines back, %zu written", back.size(), expected.size());
    FUZZ_CHECK(std::filesystem::is_empty(inbox), "a file read is a file deleted");
  }
  return 0;
}

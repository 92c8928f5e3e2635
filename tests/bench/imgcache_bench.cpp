// Picture copies on the response path: what every response of a tab costs the copy store
// (most are no picture), what a picture costs to store with the 200 MiB limit reached
// (each insert pushes the oldest copy out), and a proxy lookup through a redirect.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/imgcache/copy_store.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace {

using namespace mirevo;

imgcache::ResponseHead head(const std::string& url, int status, const char* type) {
  imgcache::ResponseHead h;
  h.url = url;
  h.status = status;
  h.contentType = type;
  return h;
}

std::vector<std::string> addresses(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("https://cdn.example.com/images/2024/photo-" + std::to_string(i) + ".jpg");
  return out;
}

// A script, a style sheet or a page: looked at and let go.
void BM_CopyStore_OtherResponse(benchmark::State& state) {
  imgcache::CopyStore store(platform::canonicalUrlParser());
  const auto h = head("https://www.example.com/static/app.js?v=3", 200, "text/javascript; charset=utf-8");
  for (auto _ : state) benchmark::DoNotOptimize(store.onResponse(h));
}
BENCHMARK(BM_CopyStore_OtherResponse);

// A picture's response and its 60 KiB body, with the store full: insert plus eviction.
void BM_CopyStore_InsertWhenFull(benchmark::State& state) {
  imgcache::CopyLimits limits;
  limits.total = 4000 * 60 * 1024;  // the same bookkeeping as 200 MiB, in less memory
  imgcache::CopyStore store(platform::canonicalUrlParser(), limits);
  const auto urls = addresses(8000);
  const auto body = imgcache::SharedBytes::fromString(std::string(60 * 1024, 'x'));
  for (std::size_t i = 0; i < 4000; ++i) {
    store.onResponse(head(urls[i], 200, "image/jpeg"));
    store.onBody(urls[i], "image/jpeg", body);
  }
  std::size_t i = 4000;
  for (auto _ : state) {
    const std::string& url = urls[i % urls.size()];
    store.onResponse(head(url, 200, "image/jpeg"));
    store.onBody(url, "image/jpeg", body);  // shares the bytes, as the engine's buffer is shared
    ++i;
  }
  state.counters["copies"] = double(store.copies());
}
BENCHMARK(BM_CopyStore_InsertWhenFull);

// The proxy's lookup of a stored picture asked for under the address that redirected to it.
void BM_CopyStore_FindThroughRedirect(benchmark::State& state) {
  imgcache::CopyStore store(platform::canonicalUrlParser());
  const auto urls = addresses(4000);
  const auto body = imgcache::SharedBytes::fromString(std::string(1024, 'x'));
  for (const auto& url : urls) {
    store.onResponse(head(url, 200, "image/jpeg"));
    store.onBody(url, "image/jpeg", body);
  }
  auto redirect = head("https://example.com/img?id=1234", 302, "");
  redirect.location = std::string_view(urls[1234]);
  store.onResponse(redirect);
  for (auto _ : state) benchmark::DoNotOptimize(store.find("https://example.com/img?id=1234"));
}
BENCHMARK(BM_CopyStore_FindThroughRedirect);

}  // namespace

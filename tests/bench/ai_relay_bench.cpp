// Every picture a page shows passes the relay twice: the page's check becomes a relay script
// for the AI view, and the AI view's answer becomes the page's reply. Measured with a typical
// request (an address, the settings and a hide checklist) and a typical regions answer (a
// redrawn copy of about 20 kB as a data address), with 200 checks pending at once as on a
// long gallery page. The host's own cost is what counts here; judging a picture takes the
// engine a thousand times longer (tools/bench-ai).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "host/ai_relay.h"
#include "platform/fake/fake_platform.h"

namespace {

using namespace mirevo;

struct Relay {
  Relay() {
    window = fake.createWindow({}, nullptr);
    host::AiRelay::Wiring w;
    w.clock = [] { return 1'700'000'000'000.0; };
    w.reply = [this](host::TabId, std::uint64_t, const nlohmann::json&, const nlohmann::json& res) { replied += res.size(); };
    w.figuresChanged = [](bool) {};
    relay = std::make_unique<host::AiRelay>(fake, std::move(w));
    relay->createView(window);
    relay->onMessage(R"({"kind":"aiReady"})");
  }
  // The AI view's recorded scripts would grow without end.
  void forget() { fake.view(relay->view())->scripts.clear(); }

  platform::FakePlatform fake;
  platform::WindowId window = 0;
  std::unique_ptr<host::AiRelay> relay;
  std::size_t replied = 0;
};

const nlohmann::json& check() {
  static const nlohmann::json c = {
      {"type", "orvex:classify"},
      {"url", "https://images.example.org/gallery/2026/12/holiday-photo-1234567.jpg?w=800&q=80"},
      {"cacheId", "https://images.example.org/gallery/2026/12/holiday-photo-1234567.jpg?w=800&q=80"},
      {"mode", "porda"},
      {"sensitivity", "med"},
      {"cover", "body"},
      {"hide", {{"explicit", true}, {"immodest", true}, {"womenFaces", true}, {"parts", {"chest", "belly", "legs"}}}},
      {"urgent", true},
      {"video", false}};
  return c;
}

std::string regionsAnswer(std::uint64_t token) {
  static const std::string image = "data:image/webp;base64," + std::string(20'000, 'A');
  return R"({"kind":"ai","token":)" + std::to_string(token) + R"(,"res":{"verdict":"regions","image":")" + image + "\"}}";
}

// One check asked and answered, with 200 others pending.
void BM_RelayOneCheck(benchmark::State& state) {
  Relay r;
  for (int i = 0; i < 200; ++i) r.relay->classify(1, 0, i, check());
  std::uint64_t id = 1000;
  for (auto _ : state) {
    r.relay->classify(2, 0, id++, check());
    const std::string answer = regionsAnswer(r.relay->lastToken());
    r.relay->onMessage(answer);
    if ((id & 1023) == 0) r.forget();
  }
  benchmark::DoNotOptimize(r.replied);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayOneCheck);

// The once-a-second housekeeping with 200 checks pending.
void BM_RelayTick(benchmark::State& state) {
  Relay r;
  for (int i = 0; i < 200; ++i) r.relay->classify(host::TabId(1 + i % 8), 0, i, check());
  r.forget();
  for (auto _ : state) r.relay->tick([](host::TabId) { return true; });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayTick);

}  // namespace

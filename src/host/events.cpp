#include "host/events.h"

#include <nlohmann/json.hpp>

#include "core/stores/json_text.h"
#include "host/message_json.h"

#include <array>
#include <type_traits>

namespace mirevo::host {

namespace {

// Keeps a trace line on one line whatever a page put into its title or message.
void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
}

// PINs travel in chrome commands (`unlock`) and page calls (`setPin`); the trace log must
// never hold them, so their values are replaced before a message is written.
constexpr std::array<const char*, 2> kSecretKeys = {"pin", "current"};

bool redactObject(nlohmann::json& o) {
  bool changed = false;
  if (!o.is_object()) return false;
  for (const char* key : kSecretKeys) {
    auto it = o.find(key);
    if (it != o.end()) {
      *it = "***";
      changed = true;
    }
  }
  if (auto args = o.find("args"); args != o.end()) changed = redactObject(*args) || changed;
  return changed;
}

// A message that names a secret is written with its values replaced. It is read with the
// same bounds as the handlers read it; a text that cannot be read that way is never acted
// on, so it is not written either (it could hold a secret the redaction did not find).
std::string redacted(const std::string& text) {
  if (text.find("pin") == std::string::npos && text.find("current") == std::string::npos) return text;
  auto j = parseMessage(text);
  if (!j) return "(unreadable message of " + std::to_string(text.size()) + " bytes)";
  return redactObject(*j) ? stores::dumpCompact(*j) : text;
}

struct Dump {
  std::string out;
  void field(const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += ':';
    appendEscaped(out, value);
  }
  void field(const char* name, std::uint64_t value) { field(name, std::to_string(value)); }
  void flag(const char* name, bool value) { field(name, value ? "true" : "false"); }
};

template <typename T>
struct KindTag;
#define MIREVO_KIND(T) \
  template <>          \
  struct KindTag<ev::T> { static constexpr const char* name = #T; };
MIREVO_KIND(ShellIpc)
MIREVO_KIND(TabIpc)
MIREVO_KIND(AiIpc)
MIREVO_KIND(Title)
MIREVO_KIND(PageLoad)
MIREVO_KIND(Blocked)
MIREVO_KIND(Load)
MIREVO_KIND(NewWindow)
MIREVO_KIND(AdBlocked)
MIREVO_KIND(NotifyIpc)
MIREVO_KIND(FindResult)
MIREVO_KIND(ModelProgress)
MIREVO_KIND(Fullscreen)
MIREVO_KIND(NavStart)
MIREVO_KIND(DnsResult)
MIREVO_KIND(DnsBlocked)
MIREVO_KIND(Update)
MIREVO_KIND(PermAsk)
MIREVO_KIND(DownloadAsk)
MIREVO_KIND(FakeSite)
MIREVO_KIND(Stat)
MIREVO_KIND(NavFailed)
MIREVO_KIND(DevtoolsFound)
MIREVO_KIND(UpdateChecked)
MIREVO_KIND(Extensions)
MIREVO_KIND(ExtChanged)
MIREVO_KIND(Tick)
#undef MIREVO_KIND

void fields(Dump& d, const ev::ShellIpc& e) { d.field("window", e.window); d.field("text", redacted(e.text)); }
void fields(Dump& d, const ev::TabIpc& e) {
  d.field("tab", e.tab);
  d.field("origin", e.origin);
  if (!e.top) d.field("frame", e.frame);
  if (e.ours) d.flag("ours", true);
  d.field("body", redacted(e.body));
}
void fields(Dump& d, const ev::AiIpc& e) { d.field("text", e.text); }
void fields(Dump& d, const ev::Title& e) { d.field("tab", e.tab); d.field("title", e.title); }
void fields(Dump& d, const ev::PageLoad& e) { d.field("tab", e.tab); d.flag("started", e.started); d.field("url", e.url); }
void fields(Dump& d, const ev::Blocked& e) { d.field("tab", e.tab); d.field("url", e.url); d.field("category", e.category); }
void fields(Dump& d, const ev::Load& e) { d.field("tab", e.tab); d.field("url", e.url); }
void fields(Dump& d, const ev::NewWindow& e) { d.field("tab", e.tab); d.field("url", e.url); }
void fields(Dump& d, const ev::AdBlocked& e) { d.field("tab", e.tab); }
void fields(Dump& d, const ev::NotifyIpc& e) { d.field("text", e.text); }
void fields(Dump& d, const ev::FindResult& e) { d.field("result", e.result); }
void fields(Dump& d, const ev::ModelProgress& e) { d.field("done", e.done); d.field("error", e.error); }
void fields(Dump& d, const ev::Fullscreen& e) { d.field("tab", e.tab); d.flag("on", e.on); }
void fields(Dump& d, const ev::NavStart& e) { d.field("tab", e.tab); d.field("url", e.url); }
void fields(Dump& d, const ev::DnsResult& e) {
  d.field("host", e.host);
  d.field("filtered", !e.filtered ? "none" : (*e.filtered ? "true" : "false"));
}
void fields(Dump& d, const ev::DnsBlocked& e) { d.field("host", e.host); }
void fields(Dump& d, const ev::Update& e) { d.field("version", e.version); d.field("url", e.url); }
void fields(Dump& d, const ev::PermAsk& e) { d.field("id", e.id); d.field("host", e.host); d.field("kind", e.kind); }
void fields(Dump& d, const ev::DownloadAsk& e) { d.field("tab", e.tab); d.field("url", e.url); d.field("name", e.name); }
void fields(Dump& d, const ev::FakeSite& e) { d.field("tab", e.tab); d.field("url", e.url); d.field("real", e.real); }
void fields(Dump& d, const ev::Stat& e) { d.field("counter", e.counter); }
void fields(Dump& d, const ev::NavFailed& e) {
  d.field("tab", e.tab);
  d.field("url", e.url);
  d.field("error", static_cast<std::uint64_t>(e.error));
}
void fields(Dump& d, const ev::DevtoolsFound& e) { d.field("tab", e.tab); d.field("hwnd", e.hwnd); }
void fields(Dump& d, const ev::UpdateChecked& e) { d.field("tab", e.tab); d.field("result", e.result); }
void fields(Dump& d, const ev::Extensions& e) { d.field("json", e.json); d.field("note", e.note); }
void fields(Dump& d, const ev::ExtChanged& e) { d.field("result", e.result); }
void fields(Dump&, const ev::Tick&) {}

template <typename T>
concept HasTab = requires(const T& t) { t.tab; };

}  // namespace

const char* kindName(const UserEvent& event) {
  return std::visit([](const auto& e) { return KindTag<std::decay_t<decltype(e)>>::name; }, event);
}

std::string describe(const UserEvent& event) {
  Dump d;
  d.out = kindName(event);
  std::visit([&](const auto& e) { fields(d, e); }, event);
  return d.out;
}

std::optional<TabId> tabOf(const UserEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<TabId> {
        if constexpr (HasTab<std::decay_t<decltype(e)>>) return e.tab;
        else return std::nullopt;
      },
      event);
}

}  // namespace mirevo::host

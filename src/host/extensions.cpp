// Browser extensions. WebKitGTK has no way to load Chrome extensions, so the host keeps the
// setting and the commands the settings page speaks, loads nothing, and tells the page so in
// its own words: the list is always empty and every add ends in a note that says why.
#include <filesystem>
#include <system_error>

#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/message_json.h"
#include "host/pages.h"

namespace mirevo::host {

namespace {

constexpr const char* kCannotRun = "This browser's engine on Linux cannot run Chrome extensions.";

// A folder pasted with quotes around it, or with white space, names the same folder.
std::string extensionFolder(const nlohmann::json& args) {
  std::string path(text::trim(argString(args, "path")));
  while (!path.empty() && path.front() == '"') path.erase(path.begin());
  while (!path.empty() && path.back() == '"') path.pop_back();
  return path;
}

}  // namespace

void Browser::listExtensions(const std::string& note) {
  // The extensions live in the profile of the window's ordinary tabs; a window of private
  // tabs only has none to ask, and the card keeps its last state.
  bool ordinary = false;
  for (const Tab& t : cur().tabs) ordinary |= !t.isPrivate;
  if (!ordinary) return;
  post(ev::Extensions{"[]", note});
}

nlohmann::json Browser::pageExtList(TabId, const nlohmann::json&) {
  listExtensions("");
  return options_.extensionsEnabled;
}

void Browser::cmdExtAdd(const nlohmann::json& args) {
  const std::string folder = extensionFolder(args);
  if (!options_.extensionsEnabled) {
    post(ev::ExtChanged{"Turn extensions on and restart the browser first."});
    return;
  }
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_regular_file(std::filesystem::path(folder) / "manifest.json", ec)) {
    post(ev::ExtChanged{"That folder has no manifest.json. Choose the unpacked extension folder."});
    return;
  }
  post(ev::ExtChanged{std::string("Could not add it: ") + kCannotRun});
}

void Browser::cmdExtChange(const nlohmann::json& args) {
  const std::string id = argString(args, "id");
  const std::string action = argString(args, "action");
  if (id.empty() || (action != "enable" && action != "disable" && action != "remove")) return;
  // No extension can be installed, so none has this id: a fresh list shows the real state.
  post(ev::ExtChanged{""});
}

void Browser::on(const ev::ExtChanged& e) { listExtensions(e.result); }

void Browser::on(const ev::Extensions& e) {
  auto list = parseMessage(e.json);
  const nlohmann::json extensions = list && list->is_array() ? *list : nlohmann::json::array();
  const nlohmann::json event = {{"type", "message"},
                                {"msg",
                                 {{"type", "orvex:extensions"},
                                  {"list", extensions},
                                  {"note", e.note},
                                  {"on", options_.extensionsEnabled},
                                  {"supported", false}}}};
  for (const Window* w : windows()) {
    for (const Tab& t : w->tabs) {
      if (origin::isInternal(liveUrl(t))) sendPageEvent(t, event);
    }
  }
}

}  // namespace mirevo::host

#include "core/origin/origin_server.h"

#include <map>

#include "core/assets/asset_tree.h"
#include "core/fs/files.h"
#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"
#include "core/url/form.h"

namespace mirevo::origin {

std::string OriginResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (text::asciiLower(n) == text::asciiLower(name)) return v;
  }
  return {};
}

std::string contentTypeFor(std::string_view path) {
  static const std::map<std::string_view, std::string_view> kTypes = {
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"}, {"png", "image/png"}, {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"}, {"ttf", "font/ttf"}, {"woff2", "font/woff2"}, {"wasm", "application/wasm"},
  };
  const std::size_t dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  auto it = kTypes.find(ext);
  return std::string(it == kTypes.end() ? "application/octet-stream" : it->second);
}

namespace {

// The policy of the AI page, in place of the one of other internal pages.
constexpr std::string_view kAiPagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' data: blob: http: https:; "
    "img-src 'self' data: blob:; style-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'self'";

void addStandardHeaders(OriginResponse& r, std::string contentType) {
  const bool html = text::startsWith(contentType, "text/html");
  r.headers.emplace_back("Content-Type", std::move(contentType));
  r.headers.emplace_back("Cache-Control", "no-cache");
  if (html) {
    // Internal pages may only be framed by the internal origin itself, and show no picture
    // straight from the web: site icons come through the host's icon route, which never
    // asks a blocked host for anything.
    r.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'self'; img-src 'self' data: blob:");
    r.headers.emplace_back("X-Frame-Options", "SAMEORIGIN");
  }
}

bool isVisibleAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

OriginResponse notFound() {
  OriginResponse r;
  r.status = 404;
  r.reason = "Not Found";
  addStandardHeaders(r, "text/plain");
  r.ownedBody = "Not found";
  return r;
}

OriginResponse assetResponse(std::string_view path) {
  auto bytes = assets::bytes(path);
  if (!bytes) return notFound();
  OriginResponse r;
  addStandardHeaders(r, contentTypeFor(path));
  r.staticBody = *bytes;
  r.useStaticBody = true;
  return r;
}

bool isSafeModelName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '/';
    if (!ok) return false;
  }
  return true;
}

OriginServer::OriginServer(std::filesystem::path dataFolder, NetworkRoutes* routes)
    : dataFolder_(std::move(dataFolder)), routes_(routes) {}

std::optional<std::string> OriginServer::routePath(std::string_view url) {
  if (!text::startsWith(url, kInternalOrigin)) return std::nullopt;
  std::string_view rest = url.substr(kInternalOrigin.size());
  // "mirevo://localhost.evil/..." or "mirevo://localhost:81/" are other hosts, not ours.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  const std::size_t end = rest.find_first_of("?#");
  std::string_view path = rest.substr(0, end);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return std::string("pages/newtab.html");
  return std::string(path);
}

void OriginServer::handle(const OriginRequest& request, std::shared_ptr<OriginResponder> responder) {
  auto path = routePath(request.url);
  if (!path) {
    responder->respond(notFound());
    return;
  }
  const std::string& p = *path;
  if (request.routeFlag && p.size() > 10 && text::startsWith(p, "ext-models/")) {
    const std::string name = p.substr(std::string_view("ext-models/").size());
    auto bytes = isSafeModelName(name) ? fs::readFile(dataFolder_ / "models" / name) : std::nullopt;
    if (!bytes) {
      responder->respond(notFound());
      return;
    }
    OriginResponse r;
    addStandardHeaders(r, contentTypeFor(name));
    r.ownedBody = std::move(*bytes);
    responder->respond(std::move(r));
    return;
  }
  if (p.size() > 7 && text::startsWith(p, "favicon/")) {
    bool internalReferer = false;
    for (const auto& [name, value] : request.headers) {
      if (text::asciiLower(name) == "referer") {
        internalReferer = isVisibleAscii(value) && text::startsWith(value, kInternalPrefix);
      }
    }
    if (!routes_) {
      responder->respond(notFound());
      return;
    }
    routes_->siteIcon(p.substr(std::string_view("favicon/").size()), internalReferer, std::move(responder));
    return;
  }
  if (request.routeFlag && p == "proxy") {
    std::optional<std::string> address;
    bool wait = false;
    const std::size_t q = request.url.find('?');
    if (q != std::string::npos) {
      std::string_view query(request.url);
      query = query.substr(q + 1);
      query = query.substr(0, query.find('#'));
      for (auto& [name, value] : url::parseForm(query)) {
        if (name == "u" && !address) address = value;
        if (name == "w") wait = true;
      }
    }
    if (!routes_) {
      responder->respond(notFound());
      return;
    }
    routes_->imageProxy(std::move(address), wait ? 8000 : 400, std::move(responder));
    return;
  }
  OriginResponse r = assetResponse(p);
  if (p == "ai/ai.html" && r.status == 200) {
    // The AI page runs nothing but its own scripts and the compute library's WebAssembly (its
    // classifier in a worker made from its own script, on a second processor), reads pictures
    // through the host's routes, and makes no forms or frames.
    for (auto& [name, value] : r.headers) {
      if (name == "Content-Security-Policy") value = std::string(kAiPagePolicy);
    }
  }
  responder->respond(std::move(r));
}

}  // namespace mirevo::origin

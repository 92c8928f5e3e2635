#pragma once
// The site-icon cache: the icons the browser itself shows (in the tab strip and on its own
// pages) come from files in the data folder, so that each site's icon is fetched at most
// once and no page of the browser ever loads an icon from the web. Its whole state lives
// here.
//
// The cache is filled from two sides: a web page reports its icon (the page message
// `meta`), and one of the browser's own pages asks the internal origin for a site's icon
// that is not cached yet (`favicon/<host>`). Each host is tried at most once per run (the
// attempted set), whatever the outcome. A download never contacts a host the browser's
// protection refuses: the address is checked before the first request and again before
// each redirect is followed, on the main thread, where that state lives.
//
// Downloads and route answers run on short-lived threads that touch only the attempted set
// and the icon files (each under this object's lock); everything they report comes back to
// the main thread through `post`.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/imgcache/icon_download.h"
#include "core/imgcache/icon_files.h"
#include "core/imgcache/workers.h"
#include "core/origin/origin_types.h"
#include "core/url/url.h"

namespace mirevo::host {

class IconCache {
 public:
  struct Wiring {
    std::filesystem::path dataDir;
    // Nothing is written to the data folder (the icon route may still download and answer).
    bool readOnly = false;
    std::string proxy;  // scheme://host[:port] every download goes through, "" for none
    // Whether the browser's protection refuses `address` (called on the main thread only).
    std::function<bool(const std::string& address)> blocked;
    // Runs a task on the main thread; any thread may call it. False once the loop ended.
    std::function<bool(std::function<void()>)> post;
    // Called on the main thread after the icon file of `host` was written.
    std::function<void(const std::string& host)> stored;
    imgcache::IconFetch fetch;  // empty: libcurl
  };

  IconCache(const url::Parser& parser, Wiring wiring);
  // Cancels the downloads and waits for their threads (each ends within about 50 ms).
  ~IconCache();
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  // A web page reported its icon (main thread): `pageUrl` is the tab's address as the engine
  // knows it, `iconUrl` the address the page gave. The caller has already left out private
  // tabs and the browser's own pages. Downloads the icon once per run for a site whose file
  // does not exist yet, when the icon address is http or https and not refused.
  void pageReportedIcon(std::string_view pageUrl, std::string_view iconUrl);

  // The route `favicon/<rest>` of the internal origin (main thread; answers on a thread of
  // its own): 200 with the cached icon; for a request from one of the browser's own pages
  // (`internalReferer`), a site not tried yet in this run is asked for
  // https://<host>/favicon.ico first; anything else is 404, "text/plain", empty.
  void answerRoute(const std::string& rest, bool internalReferer, std::shared_ptr<origin::OriginResponder> responder);

  // What the chrome shows as a tab's icon (main thread): a picture held in the address
  // itself as reported, the address of the site's icon on the internal origin once it is
  // cached, else nothing. The chrome never loads an icon from the web.
  std::string shownIcon(std::string_view reportedIcon, std::string_view pageHost) const;

  // --- For tests ---
  bool attempted(const std::string& host) const;
  void waitIdle() { workers_.waitIdle(); }

  static constexpr int kMaxRedirects = 5;

 private:
  struct Download;
  void runDownload(Download d, const std::atomic<bool>& cancel);
  void finishDownload(Download d, imgcache::IconReply reply);
  void followRedirect(Download d, const std::string& location);
  bool tryAttempt(const std::string& host);
  void markKnown(const std::string& host, bool cached);

  const url::Parser& parser_;
  Wiring wiring_;
  imgcache::IconFiles files_;

  mutable std::mutex mutex_;
  std::unordered_set<std::string> attempted_;
  // Hosts whose file was looked at (or written) in this run: whether it holds an icon.
  mutable std::unordered_map<std::string, bool> known_;

  // Lets tasks posted by download threads outlive this object safely.
  std::shared_ptr<IconCache*> alive_;
  imgcache::Workers workers_;
};

}  // namespace mirevo::host

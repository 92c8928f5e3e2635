#pragma once
// The server of the internal origin: answers every request of the engine for the browser's
// own files from the embedded asset tree, and hands the site-icon, image-proxy and
// detector-model routes to their owners.
#include <filesystem>
#include <optional>
#include <string>

#include "core/origin/origin_types.h"

namespace mirevo::origin {

// The owners of the two routes that fetch from the network. Each implementation answers
// from a thread of its own and returns at once.
class NetworkRoutes {
 public:
  virtual ~NetworkRoutes() = default;
  // "favicon/<rest>": `internalReferer` tells whether the request came from an internal page.
  virtual void siteIcon(std::string rest, bool internalReferer, std::shared_ptr<OriginResponder> responder) = 0;
  // "proxy?u=...": the image address (none when the query has no "u"), and the wait limit.
  virtual void imageProxy(std::optional<std::string> address, int waitMs,
                          std::shared_ptr<OriginResponder> responder) = 0;
};

// The content type served for a path, by the text after its last "." (case-sensitive).
std::string contentTypeFor(std::string_view path);

// The answer for an asset path (200 with the file, or 404 "Not found").
OriginResponse assetResponse(std::string_view path);

// 404 "Not found" as text.
OriginResponse notFound();

// Whether a detector-model file name may be read from the data folder.
bool isSafeModelName(std::string_view name);

class OriginServer final : public OriginHandler {
 public:
  // `dataFolder` holds the downloaded detector models; `routes` may be null, in which case
  // the network routes answer 404.
  OriginServer(std::filesystem::path dataFolder, NetworkRoutes* routes);
  void handle(const OriginRequest& request, std::shared_ptr<OriginResponder> responder) override;

  // The request path as the routes see it: without query and fragment, not percent-decoded,
  // leading slashes removed, "pages/newtab.html" when empty. Nothing when the URL is not on
  // the internal origin.
  static std::optional<std::string> routePath(std::string_view url);

 private:
  std::filesystem::path dataFolder_;
  NetworkRoutes* routes_;
};

}  // namespace mirevo::origin

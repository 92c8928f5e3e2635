#pragma once
// The two routes of the internal origin that reach beyond the asset tree: site icons
// (`favicon/<host>`, answered by the icon cache) and the image proxy (`proxy`, AI view
// only), which serves the picture copies that the web views' responses left in the copy
// store. The proxy never fetches anything; it answers from threads of its own.
#include <memory>
#include <optional>
#include <string>

#include "core/imgcache/copy_store.h"
#include "core/imgcache/public_address.h"
#include "core/imgcache/workers.h"
#include "core/origin/origin_server.h"
#include "core/url/url.h"
#include "host/icon_cache.h"

namespace mirevo::host {

class ImageRoutes final : public origin::NetworkRoutes {
 public:
  // `parser` must be usable from any thread. `resolve` is the system resolver unless a test
  // gives another.
  ImageRoutes(IconCache& icons, const url::Parser& parser, imgcache::CopyLimits limits = {},
              imgcache::Resolver resolve = imgcache::resolveHost);
  // Ends the waiting proxy requests (as misses) and waits for their threads.
  ~ImageRoutes() override;
  ImageRoutes(const ImageRoutes&) = delete;
  ImageRoutes& operator=(const ImageRoutes&) = delete;

  void siteIcon(std::string rest, bool internalReferer, std::shared_ptr<origin::OriginResponder> responder) override;
  void imageProxy(std::optional<std::string> address, int waitMs,
                  std::shared_ptr<origin::OriginResponder> responder) override;

  // Where the web views' responses go (the program's response sink).
  imgcache::CopyStore& copies() { return copies_; }

  void waitIdle() { workers_.waitIdle(); }  // tests

 private:
  IconCache& icons_;
  const url::Parser& parser_;
  imgcache::Resolver resolve_;
  imgcache::CopyStore copies_;
  imgcache::Workers workers_;  // last: its threads read the members above
};

}  // namespace mirevo::host

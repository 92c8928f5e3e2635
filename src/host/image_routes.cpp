#include "host/image_routes.h"

#include <chrono>
#include <thread>

#include "core/imgcache/proxy_answer.h"

namespace mirevo::host {

ImageRoutes::ImageRoutes(IconCache& icons, const url::Parser& parser, imgcache::CopyLimits limits,
                         imgcache::Resolver resolve)
    : icons_(icons), parser_(parser), resolve_(std::move(resolve)), copies_(parser, limits) {}

ImageRoutes::~ImageRoutes() { workers_.stop(); }

void ImageRoutes::siteIcon(std::string rest, bool internalReferer, std::shared_ptr<origin::OriginResponder> responder) {
  icons_.answerRoute(rest, internalReferer, std::move(responder));
}

void ImageRoutes::imageProxy(std::optional<std::string> address, int waitMs,
                             std::shared_ptr<origin::OriginResponder> responder) {
  workers_.start([this, address = std::move(address), waitMs, responder](const std::atomic<bool>& cancel) {
    imgcache::ProxyEnv env{parser_};
    env.resolve = resolve_;
    env.now = [] {
      using namespace std::chrono;
      return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    env.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    env.cancel = &cancel;
    responder->respond(imgcache::answerProxy(copies_, address, waitMs, env));
  });
}

}  // namespace mirevo::host

// Requests to the internal origin: the asset tree, the detector-model files of the data
// folder, and the site-icon and image-proxy routes handed to their owners.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/origin/internal_origin.h"
#include "core/origin/origin_server.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

namespace {
struct Answer final : origin::OriginResponder {
  int count = 0;
  origin::OriginResponse response;
  void respond(origin::OriginResponse r) override {
    ++count;
    response = std::move(r);
  }
};

struct Routes final : origin::NetworkRoutes {
  void siteIcon(std::string, bool, std::shared_ptr<origin::OriginResponder> responder) override {
    responder->respond(origin::notFound());
  }
  void imageProxy(std::optional<std::string>, int waitMs, std::shared_ptr<origin::OriginResponder> responder) override {
    FUZZ_CHECK(waitMs == 400 || waitMs == 8000, "%d", waitMs);
    responder->respond(origin::notFound());
  }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto models = fuzz::scratchFolder() / "models";
  std::filesystem::create_directories(models / "nudenet");
  fuzz::writeBytes(models / "nudenet" / "model.json", "{}");
  fuzz::writeBytes(fuzz::scratchFolder() / "secret.json", "not a model");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static Routes routes;
  static origin::OriginServer withRoutes(fuzz::scratchFolder(), &routes);
  static origin::OriginServer withoutRoutes(fuzz::scratchFolder(), nullptr);
  origin::OriginRequest request;
  request.routeFlag = in.ConsumeBool();
  const bool routed = in.ConsumeBool();
  if (in.ConsumeBool()) request.headers.emplace_back(in.ConsumeRandomLengthString(30), in.ConsumeRandomLengthString(60));
  const std::string rest = in.ConsumeRemainingBytesAsString();
  // Mostly addresses on the internal origin; "!" first for any other text.
  request.url = !rest.empty() && rest[0] == '!' ? rest.substr(1) : std::string(origin::kInternalOrigin) + rest;

  const auto answer = std::make_shared<Answer>();
  (routed ? withRoutes : withoutRoutes).handle(request, answer);
  FUZZ_CHECK(answer->count == 1, "%d answers for %s", answer->count, request.url.c_str());
  const origin::OriginResponse& r = answer->response;
  FUZZ_CHECK(r.status == 200 || r.status == 404, "%d for %s", r.status, request.url.c_str());
  FUZZ_CHECK(!r.header("Content-Type").empty(), "no content type for %s", request.url.c_str());
  // Nothing outside the models folder is ever served from the data folder.
  FUZZ_CHECK(r.status != 200 || r.body() != "not a model", "%s", request.url.c_str());
  if (const auto path = origin::OriginServer::routePath(request.url)) {
    FUZZ_CHECK(!path->empty() && path->front() != '/', "[%s]", path->c_str());
    if (path->rfind("ext-models/", 0) == 0) {
      const std::string name = path->substr(11);
      if (origin::isSafeModelName(name)) {
        const auto file = (fuzz::scratchFolder() / "models" / name).lexically_normal();
        const auto root = (fuzz::scratchFolder() / "models").lexically_normal();
        FUZZ_CHECK(file.string().rfind(root.string() + "/", 0) == 0, "%s escapes the models folder", name.c_str());
      }
    }
  }
  return 0;
}

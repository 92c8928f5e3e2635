// Picture copies in the browser: what tab views receive reaches the copy store, and the
// image proxy serves it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

class Answer final : public origin::OriginResponder {
 public:
  void respond(origin::OriginResponse r) override {
    std::lock_guard lock(mutex_);
    response_ = std::move(r);
  }
  std::optional<origin::OriginResponse> get() {
    std::lock_guard lock(mutex_);
    return response_;
  }

 private:
  std::mutex mutex_;
  std::optional<origin::OriginResponse> response_;
};

imgcache::ResponseHead picture(std::string_view url, std::string_view type = "image/jpeg") {
  imgcache::ResponseHead h;
  h.url = url;
  h.status = 200;
  h.contentType = type;
  return h;
}

class ImageRoutesTest : public HostTest {
 protected:
  origin::OriginResponse proxy(std::optional<std::string> address, int waitMs = 400) {
    auto answer = std::make_shared<Answer>();
    browser->networkRoutes().imageProxy(std::move(address), waitMs, answer);
    for (int i = 0; i < 5000 && !answer->get(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(answer->get());
    return answer->get().value_or(origin::OriginResponse{});
  }
};

TEST_F(ImageRoutesTest, PicturesATabReceivedAreServedToTheProxy) {
  startShown({"https://site.test/"});
  const platform::ViewId tabView = win().activeTab()->view;
  ASSERT_TRUE(fake.deliverResponse(tabView, picture("https://img.test/a.jpg"), std::string("\xFF\xD8\xFFjpeg")));
  auto r = proxy("https://img.test/a.jpg");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(r.body(), std::string("\xFF\xD8\xFFjpeg"));

  EXPECT_EQ(proxy(std::nullopt).status, 400);
  EXPECT_EQ(proxy("ftp://img.test/a.jpg").status, 400);
  EXPECT_EQ(proxy("http://127.0.0.1:8080/a.jpg").status, 403);  // never loaded for a page

  // The chrome's own view is not watched; the AI view is once it is asked for.
  const platform::ViewId chrome = win().chrome;
  EXPECT_FALSE(fake.deliverResponse(chrome, picture("https://img.test/b.jpg"), std::string("b")));
  fake.watchResponses(chrome);
  EXPECT_TRUE(fake.deliverResponse(chrome, picture("https://img.test/b.jpg"), std::string("b")));
  EXPECT_EQ(proxy("https://img.test/b.jpg").body(), "b");
}

TEST_F(ImageRoutesTest, AClosedBrowserLeavesNoSinkBehind) {
  startShown({"https://site.test/"});
  EXPECT_NE(fake.responseSink, nullptr);
  browser.reset();
  EXPECT_EQ(fake.responseSink, nullptr);
}

}  // namespace
}  // namespace mirevo::host::testing

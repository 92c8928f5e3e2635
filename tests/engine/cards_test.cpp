// Desktop cards and breaks on the real engine: a card shows at the bottom-right of the work
// area without taking the focus and goes when its time is up; a break hides and mutes every
// tab and ends on time; the alert sound plays the chime and gives way to it for a file that
// is no sound.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "engine_browser.h"
#include "engine_harness.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

double wallClock() {
  return double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
}

GtkWindow* toplevelOf(platform::ViewId view) {
  GtkWidget* w = enginePlatform().widget(view);
  return w ? GTK_WINDOW(gtk_widget_get_toplevel(w)) : nullptr;
}

TEST(CardsOnEngine, ACardShowsBottomRightWithoutTakingTheFocusAndLeavesWhenItsTimeIsUp) {
  TestServer server;
  server.add("/page", "<!doctype html><title>Page</title><input autofocus>");
  EngineBrowser e({server.url("/page")});
  const auto& cards = e.browser->notifyWindow();
  ASSERT_NE(cards.view(), 0u);
  ASSERT_TRUE(spinUntil([&] { return cards.ready(); })) << "the card page says it is ready";
  GtkWindow* card = toplevelOf(cards.view());
  GtkWindow* browserWindow = toplevelOf(e.browser->current()->chrome);
  ASSERT_TRUE(card && browserWindow && card != browserWindow);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(card))) << "hidden until the first card";
  EXPECT_FALSE(gtk_window_get_decorated(card));
  EXPECT_FALSE(gtk_window_get_accept_focus(card));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(card));
  EXPECT_STREQ(gtk_window_get_title(card), "Mirevo alerts");

  gtk_window_present(browserWindow);
  spinUntil([&] { return gtk_window_is_active(browserWindow); }, 3000);
  const bool browserActive = gtk_window_is_active(browserWindow);

  e.browser->raiseAlert({"info", "Blocked", "**adult.example** was blocked to keep you safe.", "blocked", "shield", 0});
  ASSERT_TRUE(spinUntil([&] { return cards.shown(); }));
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(card)); }));
  spinFor(400);  // the window system places and maps it

  GdkRectangle area{};
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default())
                               ? gdk_display_get_primary_monitor(gdk_display_get_default())
                               : gdk_display_get_monitor(gdk_display_get_default(), 0),
                           &area);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(card, &x, &y);
  gtk_window_get_size(card, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_GE(height, 40);
  EXPECT_LT(height, 200) << "one card, not the initial size";
  EXPECT_EQ(x + width + 6, area.x + area.width);
  EXPECT_EQ(y + height + 6, area.y + area.height);
  EXPECT_FALSE(gtk_window_is_active(card)) << "the card never takes the focus";
  EXPECT_EQ(gtk_window_is_active(browserWindow), browserActive);

  // The card's page shows the text with its bold part.
  EXPECT_EQ(evaluate(cards.view(), "document.querySelector('.card .body').textContent"),
            "\"Blocked: adult.example was blocked to keep you safe.\"");
  EXPECT_EQ(evaluate(cards.view(), "document.querySelector('.card .body b:nth-of-type(2)').textContent"),
            "\"adult.example\"");

  if (const char* shot = std::getenv("MIREVO_CARD_SCREENSHOT")) {
    // A picture of the whole screen for the reader of the test log.
    const std::string cmd = "import -window root '" + std::string(shot) + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  // 6.5 seconds later the card is gone and the window hides.
  EXPECT_TRUE(spinUntil([&] { return !cards.shown(); }, 12000));
  EXPECT_TRUE(spinUntil([&] { return !gtk_widget_get_visible(GTK_WIDGET(card)); }, 2000));
}

TEST(CardsOnEngine, ABreakHidesAndMutesEveryTabAndEndsOnTime) {
  TestServer server;
  server.add("/a", "<!doctype html><title>A</title><p>a");
  server.add("/b", "<!doctype html><title>B</title><p>b");
  EngineBrowser e({server.url("/a"), server.url("/b")});
  auto* w = e.browser->current();
  ASSERT_TRUE(spinUntil([&] { return e.tab(w->tabs[0].id)->title == "A" && e.tab(w->tabs[1].id)->title == "B"; }));
  e.browser->command("overlay", {{"open", false}});  // the start-up splash is gone
  const platform::ViewId active = e.tab(w->active)->view;
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_visible(enginePlatform().widget(active)); }));

  // The chrome sends its own schedule once it has loaded; the test's comes after it.
  ASSERT_TRUE(spinUntil([&] { return !e.browser->alertSchedule().schedule().day().empty(); }));
  const double start = wallClock();
  const double end = start + 2500;
  e.browser->command("setBreaks", {{"day", "2024-03-10"},
                                   {"dayEnd", start + 3'600'000},
                                   {"windows", {{{"start", start - 1000}, {"end", end}, {"kind", "salah"}, {"label", "Asr"}}}}});
  EXPECT_TRUE(w->breakActive);
  for (const auto& t : w->tabs) {
    GtkWidget* view = enginePlatform().widget(t.view);
    EXPECT_FALSE(gtk_widget_get_visible(view));
    EXPECT_TRUE(webkit_web_view_get_is_muted(WEBKIT_WEB_VIEW(view)));
  }
  // The chrome shows its break card.
  EXPECT_TRUE(spinUntil([&] {
    return evaluate(w->chrome, "!document.getElementById('breakCard').hidden") == "true";
  }));

  // The tick ends the break at its end, not before.
  while (wallClock() < end - 300) {
    e.browser->handle(host::ev::Tick{});
    EXPECT_TRUE(w->breakActive);
    spinFor(200);
  }
  ASSERT_TRUE(spinUntil([&] {
    e.browser->handle(host::ev::Tick{});
    return !w->breakActive;
  }, 3000));
  EXPECT_GE(wallClock(), end);
  EXPECT_TRUE(gtk_widget_get_visible(enginePlatform().widget(active)));
  for (const auto& t : w->tabs) EXPECT_FALSE(webkit_web_view_get_is_muted(WEBKIT_WEB_VIEW(enginePlatform().widget(t.view))));
  EXPECT_TRUE(spinUntil([&] {
    return evaluate(w->chrome, "document.getElementById('breakCard').hidden") == "true";
  }));
}

TEST(SoundOnEngine, TheChimePlaysAndAFileThatIsNoSoundGivesWayToIt) {
  mirevo::testing::TempDir dir;
  host::AlertSound sound(enginePlatform(), dir.path(), wallClock, nullptr);
  const auto chime = sound.play("chime", "");
  EXPECT_TRUE(chime.started);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "chime.wav"));

  const auto bogus = dir.path() / "adhan.mp3";
  std::ofstream(bogus) << std::string(4096, 'x');
  int failed = 0;
  host::AlertSound withNote(enginePlatform(), dir.path(), wallClock, [&] { ++failed; });
  const auto outcome = withNote.play("file", bogus.string());
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.missing) << "the file opens; only the player finds it is no sound";
  EXPECT_TRUE(spinUntil([&] { return failed == 1; }, 5000)) << "the chime takes its place, with a note";
  withNote.stop();
}

}  // namespace

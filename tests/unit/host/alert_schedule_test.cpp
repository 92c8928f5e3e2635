// Prayer and fasting alerts with their sound, breaks (every tab hidden and muted while one
// lasts), skipping behind the PIN, and daily site limits with `usage.json`, as the browser
// carries them out for the chrome's commands and on its tick.
#include "host_fixture.h"

#include <fstream>

#include "core/fs/files.h"

namespace mirevo::host::testing {
namespace {

// One minute in milliseconds, the unit of the test clock and of the times in a schedule.
constexpr double kMin = 60000;

// The last entry of a list the test double records, or an empty text and a failed check when
// it recorded nothing (back() of an empty list would read outside it).
std::string lastOf(const std::vector<std::string>& list) {
  if (list.empty()) {
    // ADD_FAILURE rather than a fatal assertion, because gtest allows those only in functions that
    // return void. The test goes on, so a usable value must still be returned.
    ADD_FAILURE() << "nothing was recorded";
    return {};
  }
  return list.back();
}
// told() both searches for this text and cuts off its length, so it must end exactly at the
// opening parenthesis of the argument.
const std::string kSetBreak = "window.VXShell && VXShell.setBreak && VXShell.setBreak(";

// Drives breaks the way the chrome does: schedules go in as setBreaks commands, and the outcome is
// read from the window's state, the tab views and the scripts recorded for the chrome.
class BreakTest : public HostTest {
 protected:
  // The chrome's next local midnight, three hours after the first schedule it sends.
  double dayEnd = 0;
  // Worked out once and then kept, so schedules sent after the clock has moved still name the same
  // end of day, and a test can set the clock to exactly that moment.
  double midnight() {
    if (dayEnd == 0) dayEnd = clock + 3 * 60 * kMin;
    return dayEnd;
  }
  // The day stays the same unless a test names another one. Sending a schedule again therefore
  // keeps the site counts, while a new day sets them back to zero.
  void breaks(const json& windows, const std::string& day = "2023-11-14") {
    send({{"cmd", "setBreaks"}, {"day", day}, {"dayEnd", midnight()}, {"windows", windows}});
  }
  // A list of windows (a braced single window would otherwise be taken for the window itself).
  void breaks(std::initializer_list<json> windows) {
    json list = json::array();
    for (const auto& w : windows) list.push_back(w);
    breaks(list);
  }
  static json window(double start, double end, const char* kind = "schedule", const char* label = "Bedtime") {
    return {{"start", start}, {"end", end}, {"kind", kind}, {"label", label}};
  }
  // The breaks the chrome of the current window was told of, in order (null: none).
  std::vector<json> told() {
    std::vector<json> out;
    for (const auto& s : chromeScripts(win(), kSetBreak)) {
      // Keeps what lies between the prefix and the closing parenthesis: a call ending in
      // setBreak(null) gives JSON null, which is how the chrome learns that a break is over.
      out.push_back(json::parse(s.substr(kSetBreak.size(), s.size() - kSetBreak.size() - 1)));
    }
    return out;
  }
  // The last of them; a failed check, not a read before the start of an empty list, when the
  // chrome was told of none.
  json lastTold() {
    auto all = told();
    if (all.empty()) {
      ADD_FAILURE() << "the chrome was told of no break";
      // A text, not null, since null would pass for the message that a break has ended.
      return "(none told)";
    }
    return all.back();
  }
  void pageCall(TabId tab, const std::string& cmd, const json& args, int id) {
    event(ev::TabIpc{tab, "mirevo://localhost", json{{"kind", "page"}, {"cmd", cmd}, {"args", args}, {"id", id}}.dump()});
  }
  // Reads the last script run in the tab and does not compare ids, so call it before sending the
  // next request. The search for the comma starts at the call itself and stops at the one after
  // the id, so commas inside the answer do no harm: __vxReply(3, {"a":1,"b":2}) gives the whole
  // object.
  json reply(TabId tab) {
    const std::string s = lastOf(viewOf(tab).scripts);
    const auto comma = s.find(", ", s.rfind("__vxReply("));
    return json::parse(s.substr(comma + 2, s.size() - comma - 3));
  }
};

TEST_F(BreakTest, ABreakHidesAndMutesEveryTabAndEndsOnTime) {
  startShown({"https://a.example/", "https://b.example/"});
  const auto ids = tabIds();
  send({{"cmd", "tabMute"}, {"id", ids[1]}});  // the user's own choice for the second tab
  ASSERT_TRUE(viewOf(ids[1]).muted);
  ASSERT_TRUE(viewOf(win().active).visible);

  // The window began a minute ago, so the break is in force as soon as the schedule arrives,
  // without waiting for a tick.
  breaks({window(clock - kMin, clock + 10 * kMin, "salah", "Asr")});
  EXPECT_TRUE(win().breakActive);
  for (TabId id : ids) {
    EXPECT_FALSE(viewOf(id).visible);
    EXPECT_TRUE(viewOf(id).muted);
    // A picture-in-picture video floats in a window of its own and would stay on screen although
    // its tab is hidden, so each page is told to close it.
    EXPECT_EQ(lastOf(viewOf(id).pageScripts),
              "document.pictureInPictureElement && document.exitPictureInPicture().catch(() => {})");
  }
  ASSERT_EQ(told().size(), 1u);
  // The extra parentheses keep the commas inside the braces from being read as separators between
  // macro arguments.
  EXPECT_EQ(told()[0], (json{{"kind", "salah"}, {"label", "Asr"}, {"end", clock + 10 * kMin}, {"pin", false}}));

  // A tab opened during the break stays hidden and silent too.
  const TabId extra = newTab("https://c.example/");
  EXPECT_FALSE(viewOf(extra).visible);
  EXPECT_TRUE(viewOf(extra).muted);

  // The break has 600 seconds left. After 598 ticks it still holds; two more bring the clock to
  // its end, which no longer belongs to it.
  tick(9 * 60 + 58);
  EXPECT_TRUE(win().breakActive);
  EXPECT_EQ(told().size(), 1u) << "an unchanged break is not sent again";
  tick(2);
  EXPECT_FALSE(win().breakActive) << "the break ends at its end";
  EXPECT_EQ(lastTold(), nullptr);
  EXPECT_TRUE(viewOf(win().active).visible);
  EXPECT_FALSE(viewOf(ids[0]).muted);
  EXPECT_TRUE(viewOf(ids[1]).muted) << "each tab gets its own muted state back";
  // This tab was muted from the moment it opened, but by the break and not by the user, so it must
  // get its sound back.
  EXPECT_FALSE(viewOf(extra).muted);
}

TEST_F(BreakTest, SkippingNeedsThePinAndPassesOverEveryBreakThatEndsNoLater) {
  setPin("2468");
  startShown({"https://a.example/"});
  // Kept apart from the clock, which moves later, so that the schedule sent again at the end
  // carries the same times.
  const double now = clock;
  // Bedtime and Longer are both in force now; Fajr lies ahead, from 6 h 10 min to 6 h 20 min.
  // Skipping Bedtime, which ends at 7 h, covers Fajr as well, but Longer ends at 8 h and needs a
  // skip of its own.
  breaks({window(now - 2 * 60 * kMin, now + 7 * 60 * kMin),
          window(now + 6 * 60 * kMin + 10 * kMin, now + 6 * 60 * kMin + 20 * kMin, "salah", "Fajr"),
          window(now - kMin, now + 8 * 60 * kMin, "schedule", "Longer")});
  ASSERT_EQ(lastTold()["label"], "Bedtime");
  // The flag follows from the PIN set above; the tests without a PIN expect false here.
  EXPECT_EQ(lastTold()["pin"], true) << "the card offers the parent's skip";

  send({{"cmd", "skipBreak"}});
  EXPECT_TRUE(win().pinPrompt);
  EXPECT_TRUE(win().breakActive) << "nothing is skipped before the PIN";
  // The right PIN carries out the skip that was waiting for it; the command is not sent a second
  // time.
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_EQ(lastTold()["label"], "Longer") << "a break that ends later takes the place of the skipped one";
  // No prompt has to be answered this time: the PIN entered a moment ago still counts.
  send({{"cmd", "skipBreak"}});
  EXPECT_FALSE(win().breakActive);
  EXPECT_EQ(lastTold(), nullptr);

  // Inside Fajr's ten minutes, so without the skip a break would be running now.
  clock = now + 6 * 60 * kMin + 15 * kMin;
  tick();
  EXPECT_FALSE(win().breakActive) << "Fajr's pause ends before the skip mark";
  // The chrome sends the same schedule again after every snapshot: the skip holds.
  breaks({window(now - 2 * 60 * kMin, now + 7 * 60 * kMin)});
  EXPECT_FALSE(win().breakActive);
}

TEST_F(BreakTest, MalformedSchedulesLeaveThePreviousBreakInPlace) {
  startShown({"https://a.example/"});
  breaks({window(clock - kMin, clock + kMin)});
  ASSERT_TRUE(win().breakActive);
  // In turn: no list at all, a window without a label, and a window whose start is text.
  for (const json& bad : {json("none"), json{{{"start", clock}, {"end", clock + kMin}, {"kind", "salah"}}},
                          json{{{"start", "1"}, {"end", 2}, {"kind", "salah"}, {"label", "x"}}}}) {
    breaks(bad);
    EXPECT_TRUE(win().breakActive) << bad.dump();
  }
  send({{"cmd", "setBreaks"}});
  EXPECT_TRUE(win().breakActive);
  // An empty list is a valid schedule, so unlike the malformed ones it does replace the running
  // break.
  breaks(json::array());
  EXPECT_FALSE(win().breakActive);
}

TEST_F(BreakTest, ASiteLimitCountsTheSiteAndItsSubdomainsAndEndsAtMidnight) {
  // The number is in minutes, so the first entry allows 60 seconds. The second entry for the same
  // site does not raise that.
  startShown({"https://www.video.example/"}, {{"siteLimits", {"video.example 1", "video.example 30 extra"}}});
  // There are no windows to enforce, but the command also tells the browser the day and its
  // midnight, which the limit's break takes as its end.
  breaks(json::array());
  const TabId video = win().active;
  tick(1);  // the first tick counts nothing
  tick(30);
  EXPECT_DOUBLE_EQ(browser->siteUsage("video.example"), 30);
  const TabId sub = newTab("https://m.video.example/");
  tick(29);
  // 30 seconds on www and 29 on the subdomain make 59, one short of the limit.
  EXPECT_FALSE(win().breakActive);
  tick(1);
  EXPECT_TRUE(win().breakActive) << "60 s of the site and its subdomain together";
  EXPECT_EQ(lastTold(), (json{{"kind", "limit"}, {"label", "video.example"}, {"end", midnight()}, {"pin", false}}));
  tick(5);
  EXPECT_DOUBLE_EQ(browser->siteUsage("video.example"), 60) << "time under a break does not count";

  const TabId other = newTab("https://news.example/");
  // The limit applies to the site of the tab in front, so by this tick the break must have given
  // way; going back to the video tab below brings it on again.
  tick();
  EXPECT_FALSE(win().breakActive) << "other sites stay open";
  EXPECT_TRUE(viewOf(other).visible);
  send({{"cmd", "activate"}, {"id", video}});
  tick();
  EXPECT_TRUE(win().breakActive);
  (void)sub;

  // The break has to end by the clock alone, before the chrome has sent a schedule for the new
  // day.
  clock = midnight();
  tick();
  EXPECT_FALSE(win().breakActive) << "the limit ends at midnight";
  breaks(json::array(), "2023-11-15");
  EXPECT_DOUBLE_EQ(browser->siteUsage("video.example"), 0) << "a new day starts every count from zero";
}

TEST_F(BreakTest, UsageIsSavedEveryThirtyTicksAndOnExitAndReadBackTheSameDay) {
  startShown({"https://video.example/"}, {{"siteLimits", {"video.example 30"}}});
  breaks(json::array());
  const auto file = dir.path() / "usage.json";
  // A clock jump between two ticks counts five seconds at most.
  tick();
  // The first tick adds nothing, so the whole 5 comes from the next one, which sees an hour and a
  // second go by.
  clock += 60 * kMin;
  tick();
  EXPECT_DOUBLE_EQ(browser->siteUsage("video.example"), 5);
  while (browser->ticks() % 30 != 0) tick();
  // The loop stops on the very tick that writes the file, so the saved figure and the one in
  // memory must agree.
  const auto saved = fs::readFile(file);
  ASSERT_TRUE(saved);
  const json record = json::parse(*saved);
  EXPECT_EQ(record["day"], "2023-11-14");
  EXPECT_DOUBLE_EQ(record["usage"]["video.example"].get<double>(), browser->siteUsage("video.example"));
  // Puts the count in memory ahead of the file, so the comparison after the exit holds only if
  // leaving saves again.
  tick(3);
  const double used = browser->siteUsage("video.example");
  send({{"cmd", "win"}, {"action", "exit"}});
  ASSERT_TRUE(exited);
  EXPECT_DOUBLE_EQ(json::parse(*fs::readFile(file))["usage"]["video.example"].get<double>(), used);

  browser.reset();
  start({"https://video.example/"}, {{"siteLimits", {"video.example 30"}}});
  EXPECT_DOUBLE_EQ(browser->siteUsage("video.example"), used) << "earlier time of the same day still counts";
  {
    // The day is a number, one count is negative and one is text, which leaves c.example as the
    // one usable entry.
    std::ofstream(file) << "{\"day\": 5, \"usage\": {\"a.example\": -3, \"b.example\": \"x\", \"c.example\": 12}}";
  }
  browser.reset();
  start();
  EXPECT_DOUBLE_EQ(browser->siteUsage("c.example"), 12) << "what can be read of a damaged file is kept";
  EXPECT_DOUBLE_EQ(browser->siteUsage("a.example"), 0);
}

TEST_F(BreakTest, PrayerAlertsRaiseTheirCardAndPlayTheirSound) {
  start();
  struct Row {
    // Names are reduced to their letters: "Dhu'hr 2" shows as Dhuhr, while "123" leaves nothing
    // and raises no card. Minutes stop at 120, so 500 shows 120, and 2.5, which is not whole,
    // shows 0.
    json args;
    json settings;
    const char* title;  // nullptr: nothing is raised
    const char* text;
    bool chime;  // the chime plays (no row here plays a file)
  };
  const json ramadanOff = {{"ramadanAlerts", false}};
  // With the Ramadan alerts off, iftar falls back to the ordinary prayer card but suhoor raises
  // nothing. Turning the sound off silences a prayer that is due, yet suhoor still chimes; early
  // notices make no sound in either row. An empty key raises nothing.
  const Row rows[] = {
      {{{"name", "Isha"}, {"key", "Isha:1"}, {"kind", "now"}}, {}, "Prayer time",
       "It is time for **Isha**. Take a moment for salah.", true},
      {{{"name", "Maghrib"}, {"key", "M:1"}, {"kind", "iftar"}}, {}, "Iftar",
       "It is time to **break your fast**. Begin with dates and water, and make du'a: the du'a of the fasting person "
       "is answered.",
       true},
      {{{"name", "Maghrib"}, {"key", "M:2"}, {"kind", "iftar"}}, ramadanOff, "Prayer time",
       "It is time for **Maghrib**. Take a moment for salah.", true},
      {{{"name", "Fajr"}, {"key", "F:1:suhoor"}, {"kind", "suhoor"}, {"minutes", 30}}, ramadanOff, nullptr, "", false},
      {{{"name", "Fajr"}, {"key", "F:2:suhoor"}, {"kind", "suhoor"}, {"minutes", 30}}, {{"adhanSound", "off"}}, "Suhoor",
       "Suhoor ends in **30 minutes**, at Fajr. Eat, drink water and make your intention to fast.", true},
      {{{"name", "Dhu'hr 2"}, {"key", "D:1:early"}, {"kind", "early"}, {"minutes", 500}}, {}, "Prayer soon",
       "**Dhuhr** is in **120 minutes**. Finish what you are doing and make wudu.", false},
      {{{"name", "Asr"}, {"key", "A:1:early"}, {"kind", "early"}, {"minutes", 2.5}}, {}, "Prayer soon",
       "**Asr** is in **0 minutes**. Finish what you are doing and make wudu.", false},
      {{{"name", "Asr"}, {"key", "A:2"}, {"kind", "now"}}, {{"adhanSound", "off"}}, "Prayer time",
       "It is time for **Asr**. Take a moment for salah.", false},
      {{{"name", "Asr"}, {"key", "A:3"}, {"kind", "now"}}, {{"prayerAlerts", false}}, nullptr, "", false},
      {{{"name", "123"}, {"key", "A:4"}, {"kind", "now"}}, {}, nullptr, "", false},
      {{{"name", "Asr"}, {"key", ""}, {"kind", "now"}}, {}, nullptr, "", false},
  };
  for (const auto& r : rows) {
    // Settings last from one row to the next, so each patch starts from the full defaults and
    // undoes what the row before changed.
    const json defaults = {{"ramadanAlerts", true}, {"prayerAlerts", true}, {"adhanSound", "chime"}};
    json patch = defaults;
    for (const auto& [k, v] : r.settings.items()) patch[k] = v;
    send({{"cmd", "setSettings"}, {"patch", patch}});
    // Counted after the settings change and just before the command, so the differences below
    // belong to this alert alone.
    const auto alerts = browser->alertLog().alerts.size();
    const auto plays = fake.soundPlays.size();
    json command = r.args;
    command["cmd"] = "prayerAlert";
    send(command);
    const auto& log = browser->alertLog().alerts;
    if (!r.title) {
      EXPECT_EQ(log.size(), alerts) << r.args.dump();
    } else {
      ASSERT_EQ(log.size(), alerts + 1) << r.args.dump();
      EXPECT_EQ(log.back().title, r.title) << r.args.dump();
      EXPECT_EQ(log.back().text, r.text) << r.args.dump();
      EXPECT_EQ(log.back().key, "prayer:" + r.args["key"].get<std::string>());
    }
    EXPECT_EQ(fake.soundPlays.size(), plays + (r.chime ? 1 : 0)) << r.args.dump();
    if (r.chime) {
      EXPECT_EQ(lastOf(fake.soundPlays), (dir.path() / "chime.wav").string());
    }
  }
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "chime.wav"), 44u + 370438u) << "the chime is made on first use";
}

TEST_F(BreakTest, TheUsersSoundFileOrTheChimeWithANoteWhenItCannotBePlayed) {
  // An extension in capitals must be accepted too. The content is no real sound, which comes to
  // light only when the player reports it.
  const auto adhan = dir.path() / "Adhan.MP3";
  { std::ofstream(adhan) << "ID3 not really"; }
  start({}, {{"adhanSound", "file"}, {"adhanFile", adhan.string()}});
  send({{"cmd", "prayerAlert"}, {"name", "Isha"}, {"key", "I:1"}, {"kind", "now"}});
  ASSERT_EQ(fake.soundPlays.size(), 1u);
  EXPECT_EQ(lastOf(fake.soundPlays), adhan.string());
  // Taken after the prayer card was raised, so the one further alert expected below is the note
  // about the sound.
  const auto alerts = browser->alertLog().alerts.size();

  // The player finds it is no sound it can read: the chime plays instead, with a note.
  ASSERT_TRUE(fake.soundFailed);
  auto failed = fake.soundFailed;  // the report may be replaced while it runs
  failed();
  // Lets the work queued by the report finish before the sounds are counted.
  fake.runPending();
  ASSERT_EQ(fake.soundPlays.size(), 2u);
  EXPECT_EQ(lastOf(fake.soundPlays), (dir.path() / "chime.wav").string());
  ASSERT_EQ(browser->alertLog().alerts.size(), alerts + 1);
  EXPECT_EQ(browser->alertLog().alerts.back().title, "Sound");

  // A file that is not there: the chime at once, and the same note.
  send({{"cmd", "setSettings"}, {"patch", {{"adhanFile", (dir.path() / "gone.wav").string()}}}});
  send({{"cmd", "prayerAlert"}, {"name", "Fajr"}, {"key", "F:1"}, {"kind", "now"}});
  EXPECT_EQ(lastOf(fake.soundPlays), (dir.path() / "chime.wav").string());
  EXPECT_EQ(browser->alertLog().alerts.back().title, "Sound");
  EXPECT_NE(browser->alertLog().alerts.back().text.find("could not be played"), std::string::npos);
}

TEST_F(BreakTest, TheSettingsPageTestsAndStopsTheSoundAndReadsTheUsage) {
  startShown({}, {{"siteLimits", {"video.example 30"}}});
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  const auto wav = dir.path() / "mine.wav";
  { std::ofstream(wav) << "RIFF"; }
  struct Row {
    json args;
    bool ok;
    bool missing;
    std::string played;  // "" : nothing
  };
  const std::string chime = (dir.path() / "chime.wav").string();
  // A request without a kind plays the chime. A path that is relative, absent or a directory
  // counts as missing, yet ok stays true because the chime plays instead. With the kind off
  // nothing plays, and ok is false although no file is missing.
  const Row rows[] = {
      {json::object(), true, false, chime},
      {{{"kind", "file"}, {"file", wav.string()}}, true, false, wav.string()},
      {{{"kind", "file"}, {"file", "relative.wav"}}, true, true, chime},
      {{{"kind", "file"}, {"file", (dir.path() / "none.mp3").string()}}, true, true, chime},
      {{{"kind", "file"}, {"file", dir.path().string()}}, true, true, chime},
      {{{"kind", "off"}}, false, false, ""},
  };
  int id = 1;
  for (const auto& r : rows) {
    const auto plays = fake.soundPlays.size();
    pageCall(page, "testAdhan", r.args, id++);
    EXPECT_EQ(reply(page), (json{{"ok", r.ok}, {"missing", r.missing}})) << r.args.dump();
    if (r.played.empty()) {
      EXPECT_EQ(fake.soundPlays.size(), plays) << r.args.dump();
    } else {
      ASSERT_EQ(fake.soundPlays.size(), plays + 1) << r.args.dump();
      EXPECT_EQ(lastOf(fake.soundPlays), r.played) << r.args.dump();
    }
  }
  // From here the test double refuses to start a sound. The page then gets the same answer as for
  // off.
  fake.soundStarts = false;
  pageCall(page, "testAdhan", json::object(), id++);
  EXPECT_EQ(reply(page), (json{{"ok", false}, {"missing", false}})) << "a sound that cannot start says so";

  const int stops = fake.soundStops;
  pageCall(page, "stopAdhan", json::object(), id++);
  EXPECT_EQ(reply(page), true);
  EXPECT_EQ(fake.soundStops, stops + 1);

  // Gives the browser the day that getUsage reports below.
  breaks(json::array());
  pageCall(page, "getUsage", json::object(), id++);
  EXPECT_EQ(reply(page), (json{{"usage", json::object()}, {"limits", {"video.example 30"}}, {"day", "2023-11-14"}}));
}

TEST_F(BreakTest, ASoundEndsAfterSixMinutes) {
  start();
  send({{"cmd", "prayerAlert"}, {"name", "Isha"}, {"key", "I:1"}, {"kind", "now"}});
  ASSERT_EQ(fake.soundPlays.size(), 1u);
  // Taken once the sound is playing, so a stop made while starting it would not be counted. The
  // limit is 360 ticks of one second: after 359 the sound must still be on.
  const int stops = fake.soundStops;
  tick(359);
  EXPECT_EQ(fake.soundStops, stops);
  tick(1);
  EXPECT_EQ(fake.soundStops, stops + 1);
}

}  // namespace
}  // namespace mirevo::host::testing

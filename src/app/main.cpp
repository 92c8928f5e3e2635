// The program's entry point: wires the real GTK/WebKitGTK platform to the browser's host.
//
// Start-up order: the failure hook, the command line, the single running instance, the
// display, the settings, the engine environment (secure DNS, profile, cookies, proxy), the
// internal origin, then the host builds the windows, stores and first tabs, and the event
// loop runs until the last window closes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "app/command_line.h"
#include "app/crash_handler.h"
#include "app/private_display.h"
#include "app/single_instance.h"
#include "core/assets/asset_tree.h"
#include "core/adblock/ad_style.h"
#include "core/inject/page_script.h"
#include "core/env/web_environment.h"
#include "core/fs/files.h"
#include "core/origin/origin_server.h"
#include "core/protect/address_check.h"
#include "core/settings/settings_store.h"
#include "core/startup/data_folder.h"
#include "core/startup/launch.h"
#include "host/browser.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "platform/webkitgtk/toolkit.h"
#include "platform/webkitgtk/webkit_platform.h"

namespace {

using namespace mirevo;

std::filesystem::path programFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

#ifndef MIREVO_WEBEXT_FROM_BINDIR
#define MIREVO_WEBEXT_FROM_BINDIR "../lib/mirevo/webext"
#define MIREVO_WEBEXT_INSTALL_DIR "/usr/local/lib/mirevo/webext"
#endif

// The folder of the web process extension, which decides every request of every page: next
// to the program in the build folder; installed, at its place relative to the program (a
// moved prefix still works) or where the build put it. Empty when it is nowhere.
std::filesystem::path webExtensionFolder() {
  const std::filesystem::path here = programFolder();
  for (const auto& folder : {here / "webext", here / MIREVO_WEBEXT_FROM_BINDIR,
                             std::filesystem::path(MIREVO_WEBEXT_INSTALL_DIR)}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / "libmirevo-webext.so", ec)) return folder.lexically_normal();
  }
  return {};
}

// Starts the program again with "--relaunched" (the old process exits right after).
void relaunchProgram() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  // Built before the fork: the child of a threaded process may only make async-signal-safe calls.
  const std::string path = exe.string();
  if (::fork() == 0) {
    ::setsid();
    execl(path.c_str(), path.c_str(), "--relaunched", static_cast<char*>(nullptr));
    _exit(127);
  }
}

int showCrashReport(int argc, char** argv, const std::string& crashLog) {
  if (!platform::initToolkit(&argc, &argv)) {
    std::fprintf(stderr, "%s\n", app::crash::message(crashLog).c_str());
    return 0;
  }
  platform::showErrorDialog("Mirevo", app::crash::message(crashLog));
  return 0;
}

int runCheck(const app::CommandLine& cl);

}  // namespace

int main(int argc, char** argv) {
  app::crash::install();
  const app::CommandLine cl = app::parseCommandLine(argc, argv);
  if (!cl.crashReport.empty()) return showCrashReport(argc, argv, cl.crashReport);
  for (const auto& e : cl.errors) std::fprintf(stderr, "mirevo: %s\n", e.c_str());
  if (!cl.errors.empty()) return 2;
  for (const auto& u : cl.unknown) std::fprintf(stderr, "mirevo: unknown option %s (ignored)\n", u.c_str());
  if (cl.version) {
    platform::WebKitPlatform probe;
    std::printf("Mirevo %s (WebKitGTK %s)\n", std::string(startup::kVersion).c_str(), probe.engineVersion().c_str());
    return 0;
  }
  if (cl.help) {
    std::fputs(app::usage().c_str(), stdout);
    return 0;
  }
  if (cl.check) return runCheck(cl);
  // From here on the launch holds state worth saving: a request to end it is kept and
  // carried out once the browser can save.
  platform::catchTerminateRequests();

  const bool headless = cl.headless;
  const std::filesystem::path dataFolder = startup::dataFolder();
  app::crash::configure(dataFolder, !headless);
  const std::vector<std::string> addresses = startup::addressList(cl.args);

  // One browser per data folder; a second launch hands over and ends here. A headless
  // picture never hands over and never takes the lock: it is not a browsing session.
  std::optional<app::InstanceLock> lock;
  if (!headless) {
    lock = app::InstanceLock::acquire(dataFolder, cl.relaunched);
    if (!lock) {
      app::handOver(dataFolder, addresses);
      return 0;
    }
  }

  std::optional<app::PrivateDisplay> privateDisplay;
  if (headless && !platform::displayConfigured()) {
    privateDisplay.emplace();
    if (!privateDisplay->ok()) {
      std::fprintf(stderr, "mirevo: %s\n", privateDisplay->error().c_str());
      return 1;
    }
  }
  if (!platform::displayConfigured() || !platform::initToolkit(&argc, &argv)) {
    std::fprintf(stderr,
                 "mirevo: cannot open a display. Start it from a desktop session, under xvfb-run, "
                 "or use --headless --screenshot=FILE.\n");
    return 1;
  }

  settings::SettingsStore settingsStore = settings::SettingsStore::load(dataFolder);
  const settings::Record& record = settingsStore.record();
  const url::Parser& parser = platform::threadUrlParser();

  // The engine environment is fixed for the whole run; the settings it reads take effect at
  // the next start.
  const env::SecureDns secureDns = env::decideSecureDns(record, env::probeResolver);
  const auto proxy = env::usableProxy(settings::readText(record, "proxyServer"), parser);
  platform::WebKitPlatform engine;
  platform::EnvironmentSpec spec;
  spec.profileDir = (dataFolder / "Profile").string();
  // Without its extension no request of a page would be checked: the browser does not start.
  const std::filesystem::path extension = webExtensionFolder();
  if (extension.empty()) {
    const std::string text = "Mirevo is incomplete: its web page extension (libmirevo-webext.so) is missing, and "
                             "without it no page could be checked. Install Mirevo again.";
    std::fprintf(stderr, "mirevo: %s\n", text.c_str());
    if (!headless) platform::showErrorDialog("Mirevo", text);
    return 1;
  }
  spec.extensionDir = extension.string();
  spec.blockThirdPartyCookies = settings::readSwitch(record, "blockThirdPartyCookies");
  spec.proxyUrl = proxy.value_or("");
  spec.ephemeral = headless;
  std::string error;
  if (!engine.prepareEnvironment(spec, &error)) {
    app::crash::fatal("Mirevo could not start the WebKitGTK engine. Details: " + error);
  }
  engine.setTrackingPrevention(settings::readText(record, "trackerProtection") != "balanced");
  engine.setIcons(platform::programIcons());

  host::Options options;
  options.dataDir = dataFolder;
  options.addresses = addresses;
  options.settings = std::move(settingsStore);
  options.secureDnsState = secureDns.state;
  options.proxyUsable = proxy.has_value();
  options.engineVersion = engine.engineVersion();
  options.extensionsEnabled = settings::readSwitch(record, "extensionsEnabled");
  options.readOnly = headless;
  options.relaunch = relaunchProgram;
  options.scripts = inject::shippedTabScripts(adblock::shippedAdStyleSheet());
  options.proxyUrl = proxy.value_or("");
  host::Browser browser(engine, parser, std::move(options));
  // The internal origin: the asset tree, with site icons and the image proxy answered by the
  // browser's routes. In place before the first view asks it for anything.
  origin::OriginServer originServer(dataFolder, &browser.networkRoutes());
  engine.setOriginHandler(&originServer);
  try {
    browser.start();
  } catch (const std::exception& e) {
    app::crash::fatal(std::string("Mirevo could not start the WebKitGTK engine. Please close Mirevo, wait a few "
                                  "seconds and start it again. If this keeps happening, restart your computer or "
                                  "reinstall WebKitGTK from https://webkitgtk.org. Details: ") +
                      e.what());
  }
  if (secureDns.state == "fallback" && !headless) {
    browser.raiseAlert(alerts::Alert{"info", "Private DNS is off on this network",
                                     "The encrypted DNS server could not be reached here, so the network's own DNS "
                                     "is used. **Site names can be seen by this network.**",
                                     "dns-fallback", "", 0});
  }
  if (!headless) platform::onRaiseRequest(app::raiseRequestPath(dataFolder), [&browser] { browser.bringToFront(); });
  int exitCode = 0;
  // Ending the process from outside (log-out, a service manager) saves like the exit command;
  // a picture run stopped that way has no picture and says so.
  platform::onTerminateRequest([&browser, &engine, &exitCode, headless] {
    if (!headless) {
      browser.command("win", {{"action", "exit"}});
      return;
    }
    std::fprintf(stderr, "mirevo: stopped before the picture was taken\n");
    exitCode = 1;
    engine.quit();
  });

  bool taken = false;  // outlives the block below: the timers fire inside engine.run()
  std::function<void(int)> whenFrameDrawn;  // likewise
  if (headless) {
    const std::string out = cl.screenshot;
    auto writePicture = [&engine, &browser, &exitCode, out] {
      engine.snapshotWindow(browser.current() ? browser.current()->id : 0,
                            [&engine, &exitCode, out](std::optional<std::string> png) {
                              if (!png || !fs::writeFile(out, *png)) {
                                std::fprintf(stderr, "mirevo: could not write the picture to %s\n", out.c_str());
                                exitCode = 1;
                              }
                              engine.quit();
                            });
    };
    auto takeOnce = [&taken, writePicture] {
      if (taken) return;
      taken = true;
      writePicture();
    };
    // The frame draws its tab strip and address bar from the first snapshot it gets, which
    // may come after the page: the picture waits for them (five seconds at most), then lets
    // both paint their last frame. A page that never finishes loading is pictured as it
    // stands after half a minute.
    // (The function lives until the loop below ends, as everything it is called from.)
    whenFrameDrawn = [&engine, &browser, &whenFrameDrawn, takeOnce](int triesLeft) {
      const auto* w = browser.current();
      if (!w || triesLeft <= 0) {
        platform::runLater(300, takeOnce);
        return;
      }
      engine.runScript(w->chrome, "document.querySelectorAll('#tabstrip .tab').length > 0",
                       [&whenFrameDrawn, takeOnce, triesLeft](std::optional<std::string> drawn) {
                         if (drawn && *drawn == "true") platform::runLater(300, takeOnce);
                         else platform::runLater(100, [&whenFrameDrawn, triesLeft] { whenFrameDrawn(triesLeft - 1); });
                       });
    };
    browser.onFirstPageShown([&whenFrameDrawn] { whenFrameDrawn(50); });
    platform::runLater(30000, takeOnce);
  }
  engine.run();
  // The origin server goes before the browser: nothing may reach it any more.
  engine.setOriginHandler(nullptr);
  return exitCode;
}

namespace {

// Prints what the protection would do with each address, using the settings of the data
// folder. It never starts the browser and never hands over to a running one.
int runCheck(const app::CommandLine& cl) {
  std::vector<std::string> inputs;
  for (const auto& arg : cl.args) {
    if (arg.rfind("--", 0) != 0) inputs.push_back(arg);
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "mirevo: --check needs at least one address\n");
    return 2;
  }
  const settings::SettingsStore store = settings::SettingsStore::load(startup::dataFolder());
  for (const auto& line : protect::checkAddresses(inputs, store.record(), platform::threadUrlParser())) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

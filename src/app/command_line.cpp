#include "app/command_line.h"

#include <string_view>

namespace mirevo::app {

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    cl.args.push_back(arg);
    const std::string_view a(arg);
    if (a.substr(0, 2) != "--") continue;
    if (a == "--relaunched") cl.relaunched = true;
    else if (a == "--version") cl.version = true;
    else if (a == "--help") cl.help = true;
    else if (a == "--headless") cl.headless = true;
    else if (a == "--check") cl.check = true;
    else if (a.substr(0, 13) == "--screenshot=") cl.screenshot = arg.substr(13);
    else if (a == "--screenshot") cl.errors.push_back("--screenshot needs a file name: --screenshot=FILE");
    else if (a.substr(0, 20) == "--show-crash-report=") cl.crashReport = arg.substr(20);
    else cl.unknown.push_back(arg);
  }
  if (!cl.screenshot.empty()) cl.headless = true;
  if (cl.headless && cl.screenshot.empty() && cl.errors.empty()) {
    cl.errors.push_back("--headless needs --screenshot=FILE (the picture to write)");
  }
  return cl;
}

std::string usage() {
  return "Usage: mirevo [OPTION]... [ADDRESS]...\n"
         "A web browser for families.\n\n"
         "  ADDRESS                  open each address (or search) in a tab; at most 20\n"
         "  --headless --screenshot=FILE [ADDRESS]\n"
         "                           render the window once the page has loaded, write it\n"
         "                           as a PNG picture and exit; needs no display\n"
         "  --check ADDRESS...       tell what the protection would do with each address\n"
         "                           (one line of JSON each) and exit\n"
         "  --version                print the version and exit\n"
         "  --help                   print this help and exit\n\n"
         "Environment: VX_TRACE=1 writes trace.log in the data folder.\n";
}

}  // namespace mirevo::app

#pragma once
// The program's options. Every argument that begins with "--" is an option and never an
// address; unknown options are reported and ignored, so a launcher's extra flags never stop
// the browser from starting.
#include <string>
#include <vector>

namespace mirevo::app {

struct CommandLine {
  std::vector<std::string> args;  // every argument after the program path, as given
  bool relaunched = false;
  bool version = false;
  bool help = false;
  bool headless = false;
  std::string screenshot;          // --screenshot=FILE
  bool check = false;              // --check ADDRESS...
  std::string crashReport;         // --show-crash-report=FILE (started by the crash handler)
  std::vector<std::string> unknown;
  std::vector<std::string> errors;  // options given wrongly (for example --screenshot without a file)
};

CommandLine parseCommandLine(int argc, char** argv);

// The text of --help.
std::string usage();

}  // namespace mirevo::app

#include "app/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/startup/launch.h"

namespace mirevo::app::crash {

namespace {

// Everything the signal handler touches is prepared beforehand in fixed buffers: a fatal
// signal may arrive anywhere, where allocating or locking is not safe.
char gFolder[4096] = "";
char gLogPath[4096] = "";
char gProgram[4096] = "";
char gReportArg[4200] = "";
bool gInteractive = true;
volatile sig_atomic_t gCrashing = 0;

std::size_t append(char* buf, std::size_t at, std::size_t cap, const char* s) {
  while (*s && at + 1 < cap) buf[at++] = *s++;
  buf[at] = '\0';
  return at;
}

std::size_t appendNumber(char* buf, std::size_t at, std::size_t cap, unsigned long long n, int base = 10) {
  char digits[32];
  int len = 0;
  do {
    digits[len++] = "0123456789abcdef"[n % base];
    n /= base;
  } while (n && len < 31);
  while (len > 0 && at + 1 < cap) buf[at++] = digits[--len];
  buf[at] = '\0';
  return at;
}

// Writes the crash line and shows the message; safe to call from a signal handler.
void report(const char* details) {
  if (gFolder[0]) mkdir(gFolder, 0755);
  char line[1024];
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long long ms = ts.tv_sec < 0 ? 0 : static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  std::size_t n = append(line, 0, sizeof line, "[");
  n = appendNumber(line, n, sizeof line, static_cast<unsigned long long>(ms));
  n = append(line, n, sizeof line, "] Mirevo ");
  n = append(line, n, sizeof line, std::string_view(startup::kVersion).data());
  n = append(line, n, sizeof line, " crashed: ");
  n = append(line, n, sizeof line, details);
  n = append(line, n, sizeof line, "\n");
  if (gLogPath[0]) {
    int fd = open(gLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ssize_t ignored = write(fd, line, n);
      (void)ignored;
      close(fd);
    }
  }
  if (!gInteractive || !gProgram[0]) {
    const char* m = "Sorry - Mirevo ran into a problem and has to close. Details were saved to: ";
    ssize_t ignored = write(STDERR_FILENO, m, strlen(m));
    ignored = write(STDERR_FILENO, gLogPath, strlen(gLogPath));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    return;
  }
  // The message is shown by a fresh copy of the program: the failing process can no
  // longer be trusted to run the toolkit.
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    char* argv[] = {gProgram, gReportArg, nullptr};
    execv(gProgram, argv);
    _exit(127);
  }
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "signal SIGSEGV (invalid memory access)";
    case SIGBUS: return "signal SIGBUS (bus error)";
    case SIGILL: return "signal SIGILL (illegal instruction)";
    case SIGFPE: return "signal SIGFPE (arithmetic error)";
    case SIGABRT: return "signal SIGABRT (aborted)";
    default: return "fatal signal";
  }
}

void onSignal(int sig, siginfo_t* info, void*) {
  if (gCrashing) _exit(128 + sig);
  gCrashing = 1;
  char details[256];
  std::size_t n = append(details, 0, sizeof details, signalName(sig));
  if (sig == SIGSEGV || sig == SIGBUS) {
    n = append(details, n, sizeof details, " at address 0x");
    appendNumber(details, n, sizeof details, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
  }
  report(details);
  signal(sig, SIG_DFL);
  raise(sig);
}

void onTerminate() {
  std::string details = "uncaught exception";
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      details += ": ";
      details += e.what();
    } catch (...) {
    }
  }
  fatal(details);
}

}  // namespace

void install() {
  ssize_t len = readlink("/proc/self/exe", gProgram, sizeof gProgram - 1);
  gProgram[len > 0 ? len : 0] = '\0';
  struct sigaction sa{};
  sa.sa_sigaction = onSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
  std::set_terminate(onTerminate);
}

void configure(const std::filesystem::path& dataFolder, bool interactive) {
  gInteractive = interactive;
  snprintf(gFolder, sizeof gFolder, "%s", dataFolder.c_str());
  snprintf(gLogPath, sizeof gLogPath, "%s", (dataFolder / "crash.log").c_str());
  snprintf(gReportArg, sizeof gReportArg, "--show-crash-report=%s", gLogPath);
}

void fatal(std::string_view details) {
  gCrashing = 1;
  std::string text(details);
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  report(text.c_str());
  _exit(1);
}

std::string message(const std::filesystem::path& crashLog) {
  return "Sorry \xe2\x80\x94 Mirevo ran into a problem and has to close.\n\nDetails were saved to:\n" +
         crashLog.string() + "\n\nPlease start it again.";
}

}  // namespace mirevo::app::crash

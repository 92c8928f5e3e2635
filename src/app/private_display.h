#pragma once
// A private X server for runs without a display (--headless): started on a free display
// number, used through $DISPLAY, and stopped when the object goes away.
#include <string>

namespace mirevo::app {

class PrivateDisplay {
 public:
  // Starts Xvfb; on failure `error()` says why.
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1;
  std::string error_;
};

}  // namespace mirevo::app

#pragma once
// The alert sound: the generated chime or the user's own call-to-prayer file, played by the
// platform. One sound at a time; a newer one or a stop ends the one playing, and none plays
// longer than six minutes.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace mirevo::host {

class AlertSound {
 public:
  static constexpr double kLongestMs = 6 * 60 * 1000;

  struct Outcome {
    bool started = false;  // a sound began to play
    bool missing = false;  // the user's file could not be opened; the chime plays instead
  };

  // `chimeDir` is where `chime.wav` is kept (made there when missing). `fileFailed` is told
  // when the user's file could not be played, after the chime has taken its place.
  AlertSound(platform::Platform& platform, std::filesystem::path chimeDir, std::function<double()> clock,
             std::function<void()> fileFailed);
  ~AlertSound();
  AlertSound(const AlertSound&) = delete;
  AlertSound& operator=(const AlertSound&) = delete;

  // Plays `kind`: "chime"; "file" (the file at `file`, else the chime); anything else (for
  // example "off") plays nothing.
  Outcome play(std::string_view kind, const std::string& file);
  void stop();
  // Ends a sound that has played for six minutes (called once a second).
  void tick();

  bool playing() const { return playing_; }

 private:
  bool playChime();
  std::optional<std::filesystem::path> chimeFile();

  platform::Platform& platform_;
  std::filesystem::path chimeDir_;
  std::function<double()> clock_;
  std::function<void()> fileFailed_;
  bool playing_ = false;  // as far as the host knows (a sound may also have ended by itself)
  double startedAt_ = 0;
  // Lets a late failure report find out that this object is gone.
  std::shared_ptr<AlertSound*> alive_;
};

// The user's sound file can be opened for reading: an absolute path to a regular file.
bool soundFileReadable(const std::string& path);

}  // namespace mirevo::host

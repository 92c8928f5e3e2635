#include "host/alert_sound.h"

#include <fstream>
#include <system_error>

#include "core/fs/files.h"
#include "core/sound/chime.h"

namespace mirevo::host {

bool soundFileReadable(const std::string& path) {
  if (path.empty()) return false;
  const std::filesystem::path p(path);
  std::error_code ec;
  if (!p.is_absolute() || !std::filesystem::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  return in.good();
}

AlertSound::AlertSound(platform::Platform& platform, std::filesystem::path chimeDir, std::function<double()> clock,
                       std::function<void()> fileFailed)
    : platform_(platform),
      chimeDir_(std::move(chimeDir)),
      clock_(std::move(clock)),
      fileFailed_(std::move(fileFailed)),
      alive_(std::make_shared<AlertSound*>(this)) {}

AlertSound::~AlertSound() {
  *alive_ = nullptr;
  if (playing()) platform_.stopSound();
}

std::optional<std::filesystem::path> AlertSound::chimeFile() {
  if (chimeDir_.empty()) return std::nullopt;
  std::error_code ec;
  const auto path = std::filesystem::absolute(chimeDir_ / "chime.wav", ec);
  if (ec) return std::nullopt;
  if (std::filesystem::is_regular_file(path, ec)) return path;
  if (!fs::safeWrite(path, sound::chimeWave())) return std::nullopt;
  return path;
}

bool AlertSound::playChime() {
  const auto path = chimeFile();
  playing_ = path && platform_.playSound(path->string(), {});
  startedAt_ = clock_();
  return playing_;
}

AlertSound::Outcome AlertSound::play(std::string_view kind, const std::string& file) {
  Outcome out;
  if (kind == "chime") {
    out.started = playChime();
  } else if (kind == "file") {
    if (!soundFileReadable(file)) {
      out.missing = true;
      out.started = playChime();
      return out;
    }
    std::weak_ptr<AlertSound*> token = alive_;
    // A file that opens but is no sound the player can read gives way to the chime.
    auto failed = [token] {
      auto p = token.lock();
      if (!p || !*p) return;
      AlertSound& self = **p;
      if (self.playChime() && self.fileFailed_) self.fileFailed_();
    };
    out.started = playing_ = platform_.playSound(file, failed);
    startedAt_ = clock_();
    if (!out.started && playChime()) {
      out.started = true;
      if (fileFailed_) fileFailed_();
    }
  }
  return out;
}

void AlertSound::stop() {
  platform_.stopSound();
  playing_ = false;
}

void AlertSound::tick() {
  if (playing() && clock_() - startedAt_ >= kLongestMs) stop();
}

}  // namespace mirevo::host

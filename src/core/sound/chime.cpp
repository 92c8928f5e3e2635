#include "core/sound/chime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mirevo::sound {

namespace {

struct Note {
  std::size_t start;  // first sample
  double omega;       // angular frequency, rad/s
  double gain;
};

// D5, A5 and D6, each struck three quarters of a second after the one before.
constexpr std::array<Note, 3> kNotes = {{{0, 3690.3035, 0.5}, {33075, 5529.203, 0.42}, {66150, 7380.607, 0.36}}};
constexpr double kAttack = 0.012;  // seconds to full strength, so no note starts with a click
constexpr double kPeak = 0.6 * 32767;

void putLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<std::int16_t> chimeSamples() {
  std::vector<double> mix(kChimeSamples, 0.0);
  for (const Note& n : kNotes) {
    for (std::size_t i = n.start; i < kChimeSamples; ++i) {
      const double t = double(i - n.start) / kChimeRate;
      const double wt = n.omega * t;
      // The strike's partials: the fundamental rings longest, the octave and the slightly
      // sharp twelfth die away sooner, as on a small bell.
      const double partials = std::sin(wt) * std::exp(-1.6 * t) + 0.35 * std::sin(2 * wt) * std::exp(-2.6 * t) +
                              0.18 * std::sin(3.01 * wt) * std::exp(-4 * t);
      mix[i] += n.gain * std::min(t / kAttack, 1.0) * partials;
    }
  }
  double peak = 1e-6;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  const double scale = kPeak / peak;
  std::vector<std::int16_t> out(kChimeSamples);
  for (std::size_t i = 0; i < kChimeSamples; ++i) {
    const double v = std::trunc(mix[i] * scale);
    out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return out;
}

std::string waveFile(const std::vector<std::int16_t>& samples, int rate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(kWaveHeaderBytes + dataBytes);
  out += "RIFF";
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);                               // size of the format chunk
  putLe(out, 1, 2);                                // PCM
  putLe(out, 1, 2);                                // one channel
  putLe(out, static_cast<std::uint32_t>(rate), 4);
  putLe(out, static_cast<std::uint32_t>(rate) * 2, 4);  // bytes a second
  putLe(out, 2, 2);                                // block align
  putLe(out, 16, 2);                               // bits a sample
  out += "data";
  putLe(out, dataBytes, 4);
  for (std::int16_t s : samples) putLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

std::string chimeWave() { return waveFile(chimeSamples(), kChimeRate); }

}  // namespace mirevo::sound

#pragma once
// The alert chime, made by code: three bell-like notes (D5, A5, D6) struck one after another
// and left to ring out, as 16-bit mono PCM in a standard WAVE file. Every player can read it,
// so the chime works wherever the browser can play any sound at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirevo::sound {

inline constexpr int kChimeRate = 44100;
inline constexpr std::size_t kChimeSamples = 185219;  // about 4.2 seconds
inline constexpr std::size_t kWaveHeaderBytes = 44;

// The chime's samples, scaled so that its loudest sample is 60 % of full scale.
std::vector<std::int16_t> chimeSamples();

// A RIFF/WAVE file (PCM, one channel, 16 bits) holding `samples` at `rate` samples a second.
std::string waveFile(const std::vector<std::int16_t>& samples, int rate);

// The chime as the bytes of `chime.wav`.
std::string chimeWave();

}  // namespace mirevo::sound

#include "core/sound/chime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mirevo::sound {
namespace {

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST(Chime, IsAStandardMonoWaveFile) {
  const std::string wav = chimeWave();
  ASSERT_EQ(wav.size(), 44u + 370438u);
  struct Field {
    const char* name;
    std::size_t at;
    int bytes;
    std::uint32_t value;
  };
  const Field fields[] = {{"RIFF size", 4, 4, 36 + 370438}, {"format chunk size", 16, 4, 16}, {"PCM", 20, 2, 1},
                          {"channels", 22, 2, 1},           {"rate", 24, 4, 44100},           {"bytes a second", 28, 4, 88200},
                          {"block align", 32, 2, 2},        {"bits", 34, 2, 16},              {"data size", 40, 4, 370438}};
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  for (const auto& f : fields) EXPECT_EQ(le(wav, f.at, f.bytes), f.value) << f.name;
}

TEST(Chime, LoudestSampleIsSixtyPercentOfFullScaleAndNotesStrikeInTurn) {
  const auto s = chimeSamples();
  ASSERT_EQ(s.size(), kChimeSamples);
  int peak = 0;
  for (auto v : s) peak = std::max(peak, std::abs(int(v)));
  EXPECT_EQ(peak, 19660);  // 0.6 * 32767, rounded toward zero
  EXPECT_EQ(s[0], 0) << "a note starts from silence, never with a click";
  // Each note's attack shows as a jump in loudness where it is struck (0.75 s apart).
  auto loudness = [&](std::size_t from) {
    int m = 0;
    for (std::size_t i = from; i < from + 2000; ++i) m = std::max(m, std::abs(int(s[i])));
    return m;
  };
  EXPECT_GT(loudness(33075 + 600), loudness(33075 - 2000));
  EXPECT_GT(loudness(66150 + 600), loudness(66150 - 2000));
  EXPECT_LT(loudness(kChimeSamples - 2000), loudness(66150 + 600) / 4) << "the chime rings out";
}

}  // namespace
}  // namespace mirevo::sound

#pragma once
// The synthetic EEG of send mode: 34 channels near fixed levels with a small random part, and a
// marker text drawn with every chunk. The generator is seeded with 1, so every run repeats the
// same values; std::minstd_rand gives the same sequence on every platform.
#include <array>
#include <random>

namespace streamtap {

class SyntheticEeg {
  public:
    static constexpr int kChannels = 34;
    static constexpr int kChunkSamples = 10;
    using Chunk = std::array<float, kChannels * kChunkSamples>;

    // Level of each channel; a channel's value moves 0..29 away from zero: level + r, or level - r
    // for a negative level.
    static constexpr std::array<int, kChannels> kLevels = {
        -21000, 3000, 2010, 22010,  3010, 3020, 23020,  3020, 2030, -24030, 3030, 3040,
        25040,  3040, 2050, 20050,  3050, 3010, -21000, 3000, 2020, -22010, 3010, 3030,
        23020,  3020, 2040, -24030, 3030, 3050, -25040, 3040, 2060, -26050};
    static constexpr std::array<const char *, 8> kMarkers = {"S  9", "S 10", "S 11", "S 12",
                                                             "R  1", "R  2", "R  4", "R  8"};

    // Fills the next chunk, sample by sample and channel by channel, then draws its marker text.
    const char *nextChunk(Chunk &chunk);

  private:
    std::minstd_rand random_{1};
};

} // namespace streamtap

/*
 * Fills the chunk sample-major, at index s·34 + c, so each run of 34 values is one sample. The
 * marker index takes the low three bits of one more draw, made after the 340 value draws.
 */
#include "streamtap/synthetic.h"

namespace streamtap {

const char *SyntheticEeg::nextChunk(Chunk &chunk) {
    for (int s = 0; s < kChunkSamples; ++s) {
        for (int c = 0; c < kChannels; ++c) {
            const int r = static_cast<int>(random_() % 30);
            const int level = kLevels[static_cast<std::size_t>(c)];
            chunk[static_cast<std::size_t>(s * kChannels + c)] =
                static_cast<float>(level < 0 ? level - r : level + r);
        }
    }
    return kMarkers[random_() & 7u];
}

} // namespace streamtap

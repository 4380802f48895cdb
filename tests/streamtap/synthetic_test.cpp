// The synthetic EEG of send mode.
#include "streamtap/synthetic.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using streamtap::SyntheticEeg;

namespace {
// Range of each channel (1-based), from the channel table: level + r or level - r, 0 <= r <= 29.
struct Range {
    int low, high;
};
// Each range spans 30 whole values. Channels with a negative range count down from high and the
// others count up from low, as the draw-order test recomputes.
const std::map<int, Range> kRanges = {
    {1, {-21029, -21000}}, {2, {3000, 3029}},      {3, {2010, 2039}},      {4, {22010, 22039}},
    {5, {3010, 3039}},     {6, {3020, 3049}},      {7, {23020, 23049}},    {8, {3020, 3049}},
    {9, {2030, 2059}},     {10, {-24059, -24030}}, {11, {3030, 3059}},     {12, {3040, 3069}},
    {13, {25040, 25069}},  {14, {3040, 3069}},     {15, {2050, 2079}},     {16, {20050, 20079}},
    {17, {3050, 3079}},    {18, {3010, 3039}},     {19, {-21029, -21000}}, {20, {3000, 3029}},
    {21, {2020, 2049}},    {22, {-22039, -22010}}, {23, {3010, 3039}},     {24, {3030, 3059}},
    {25, {23020, 23049}},  {26, {3020, 3049}},     {27, {2040, 2069}},     {28, {-24059, -24030}},
    {29, {3030, 3059}},    {30, {3050, 3079}},     {31, {-25069, -25040}}, {32, {3040, 3069}},
    {33, {2060, 2089}},    {34, {-26079, -26050}},
};
} // namespace

TEST(SyntheticEeg, EveryChannelStaysInItsRangeAndCoversIt) {
    SyntheticEeg eeg;
    SyntheticEeg::Chunk chunk{};
    std::map<int, std::set<int>> seen;
    std::set<std::string> markers;
    // The test relies on 300 chunks drawing every one of each channel's 30 values and every one of
    // the eight markers.
    for (int k = 0; k < 300; ++k) {
        markers.insert(eeg.nextChunk(chunk));
        for (int s = 0; s < SyntheticEeg::kChunkSamples; ++s)
            for (int c = 1; c <= SyntheticEeg::kChannels; ++c) {
                // Samples are interleaved: sample s of channel c (1-based) sits at index s *
                // kChannels + c - 1.
                const float v = chunk[static_cast<std::size_t>(s * SyntheticEeg::kChannels + c - 1)];
                // The value is round-tripped through int to check that it has no fractional part.
                ASSERT_EQ(v, static_cast<float>(static_cast<int>(v))) << "whole values";
                ASSERT_GE(v, kRanges.at(c).low) << "channel " << c;
                ASSERT_LE(v, kRanges.at(c).high) << "channel " << c;
                seen[c].insert(static_cast<int>(v));
            }
    }
    // Every value has already been checked to lie in low..high, so 30 distinct values means the
    // whole range was covered.
    for (int c = 1; c <= SyntheticEeg::kChannels; ++c)
        EXPECT_EQ(seen[c].size(), 30u) << "channel " << c;
    EXPECT_EQ(markers,
              (std::set<std::string>{"S  9", "S 10", "S 11", "S 12", "R  1", "R  2", "R  4", "R  8"}));
}

// Two separately built generators must give equal chunks and markers, so nothing outside the
// object varies the sequence.
TEST(SyntheticEeg, EveryRunRepeatsTheSameValues) {
    SyntheticEeg first, second;
    SyntheticEeg::Chunk a{}, b{};
    for (int k = 0; k < 50; ++k) {
        const std::string ma = first.nextChunk(a);
        const std::string mb = second.nextChunk(b);
        ASSERT_EQ(a, b) << k;
        ASSERT_EQ(ma, mb) << k;
    }
}

TEST(SyntheticEeg, DrawsChannelBySampleBySampleThenTheMarker) {
    // The generator is the standard minimal-standard one seeded with 1; the draws go channel by
    // channel, sample by sample, then one for the marker.
    std::minstd_rand reference(1);
    SyntheticEeg eeg;
    SyntheticEeg::Chunk chunk{};
    for (int k = 0; k < 3; ++k) {
        const std::string marker = eeg.nextChunk(chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            // Each value takes one draw modulo 30, giving r in 0..29.
            const int r = static_cast<int>(reference() % 30);
            const int c = static_cast<int>(i % SyntheticEeg::kChannels) + 1;
            // Example: r = 5 gives 3005 for channel 2 and -21005 for channel 1.
            const int expected = kRanges.at(c).low < 0 ? kRanges.at(c).high - r : kRanges.at(c).low + r;
            ASSERT_EQ(chunk[i], static_cast<float>(expected)) << "chunk " << k << " value " << i;
        }
        // The marker draw keeps its low three bits to index kMarkers. It comes after all the
        // chunk's value draws, so the next chunk starts after it.
        EXPECT_EQ(marker, SyntheticEeg::kMarkers[reference() & 7u]);
    }
}

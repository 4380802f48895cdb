// streamtap's send mode read by a pylsl peer.
#include "streamtap/synthetic.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace streamtap::test;
using streamtap::SyntheticEeg;

namespace {
// The peer's output parsed: "I" lines are stream descriptions, "S" lines a stamp followed by
// channel values, "M" lines marker text and stamp.
struct Received {
    std::vector<std::vector<std::string>> infos;
    std::vector<double> stamps;
    std::vector<std::vector<float>> samples;
    std::vector<std::pair<std::string, double>> markers;
};

// Lines whose first tab-separated field is none of the three tags are ignored.
Received readReceived(const std::string &path) {
    Received r;
    for (const std::string &line : splitLines(readFile(path))) {
        const auto f = splitFields(line, '\t');
        if (f[0] == "I") r.infos.push_back(f);
        if (f[0] == "S") {
            r.stamps.push_back(std::strtod(f[1].c_str(), nullptr));
            std::vector<float> values;
            for (std::size_t i = 2; i < f.size(); ++i)
                values.push_back(std::strtof(f[i].c_str(), nullptr));
            r.samples.push_back(values);
        }
        if (f[0] == "M") r.markers.push_back({f[1], std::strtod(f[2].c_str(), nullptr)});
    }
    return r;
}
} // namespace

TEST(SendMode, PublishesTheSyntheticEegInChunksWithMarkersEvery1000Chunks) {
    TempDir dir;
    const LslSetup lsl(dir);
    // Runs send mode with 34 channels at 1000 Hz while the pylsl peer reads for 11 seconds.
    Child tap({LslSetup::streamtap(), "send", "EEG", "34", "1000"}, dir.path().string(), "", lsl.env(),
              "streamtap");
    Child reader(lsl.peer("read_send.py", {"--seconds", "11", "--out", dir.file("received.tsv")}),
                 dir.path().string(), "", lsl.env(), "reader");
    ASSERT_TRUE(reader.waitExit(60));
    ASSERT_TRUE(WIFEXITED(reader.status()) && WEXITSTATUS(reader.status()) == 0) << reader.err();
    // A zero wait only polls: streamtap must still be running after the reader has finished.
    EXPECT_FALSE(tap.waitExit(0)) << "send mode runs until stopped";
    tap.signal(SIGTERM);
    ASSERT_TRUE(tap.waitExit(10));
    EXPECT_EQ(tap.out(),
              "Now  Make a new stream with 34 chans, 1000Hz sampling rate, 32 bit ...\nNow sending data...");

    const Received r = readReceived(dir.file("received.tsv"));
    ASSERT_EQ(r.infos.size(), 2u);
    // name, type, channels, rate, format (1 = float32, 3 = string), source id
    EXPECT_EQ(r.infos[0],
              (std::vector<std::string>{"I", "vesk_EEG_Stream", "EEG", "34", "1000.0", "1", "dogs000"}));
    EXPECT_EQ(r.infos[1],
              (std::vector<std::string>{"I", "vesk_Marker_Stream", "Markers", "1", "0.0", "3", "cats000"}));
    // 11 seconds at 1000 Hz would give about 11000 samples; 9000 leaves room for startup.
    ASSERT_GT(r.samples.size(), 9000u);

    // The values are the seeded generator's: find the first received sample in its sequence, then
    // every sample must follow it, so the chunk number of each is known.
    SyntheticEeg generator;
    SyntheticEeg::Chunk chunk{};
    std::vector<const char *> chunkMarkers;
    long firstChunk = -1;
    int firstSample = 0;
    std::vector<float> expected;
    // Draws up to 3000 chunks from a fresh generator to find where the received data starts;
    // chunkMarkers keeps each drawn chunk's marker, so its index is the chunk number counted from
    // the generator's start.
    for (long k = 0; k < 3000 && firstChunk < 0; ++k) {
        chunkMarkers.push_back(generator.nextChunk(chunk));
        for (int s = 0; s < SyntheticEeg::kChunkSamples; ++s)
            if (std::equal(r.samples[0].begin(), r.samples[0].end(),
                           chunk.begin() + s * SyntheticEeg::kChannels) &&
                r.samples[0].size() == SyntheticEeg::kChannels) {
                firstChunk = k;
                firstSample = s;
                // The rest of the matching chunk, starting at the matched sample, is what must
                // arrive next.
                expected.assign(chunk.begin() + s * SyntheticEeg::kChannels, chunk.end());
                break;
            }
    }
    ASSERT_GE(firstChunk, 0) << "the first sample is not one of the generator's";
    EXPECT_EQ(firstSample, 0) << "a new reader starts with a whole chunk";
    // next indexes floats in expected and moves one sample's worth of channels per received
    // sample; a new chunk is drawn when it runs out.
    std::size_t next = 0;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        if (next == expected.size()) {
            chunkMarkers.push_back(generator.nextChunk(chunk));
            expected.assign(chunk.begin(), chunk.end());
            next = 0;
        }
        ASSERT_EQ(r.samples[i].size(), 34u);
        ASSERT_TRUE(
            std::equal(r.samples[i].begin(), r.samples[i].end(), expected.begin() + static_cast<long>(next)))
            << "sample " << i;
        next += SyntheticEeg::kChannels;
    }

    // Ten samples a chunk 1 ms apart, the last stamped when the chunk left; chunks 10 ms apart.
    std::vector<double> chunkEnds;
    for (std::size_t i = 0; i + 1 < r.stamps.size(); ++i) {
        // Counting from the first received sample, which the earlier check puts at the start of a
        // chunk, every tenth sample ends a chunk.
        const bool lastOfChunk = (i + 1) % SyntheticEeg::kChunkSamples == 0;
        if (lastOfChunk)
            chunkEnds.push_back(r.stamps[i]);
        else
            ASSERT_NEAR(r.stamps[i + 1] - r.stamps[i], 0.001, 1e-9) << "sample " << i;
    }
    ASSERT_GT(chunkEnds.size(), 900u);
    // Mean chunk period from the first to the last chunk end; 0.010 means chunks 10 ms apart.
    const double meanPeriod =
        (chunkEnds.back() - chunkEnds.front()) / static_cast<double>(chunkEnds.size() - 1);
    EXPECT_NEAR(meanPeriod, 0.010, 0.0002);
    // Gaps over 15 ms count as late; fewer than one in twenty is allowed.
    int late = 0;
    for (std::size_t i = 1; i < chunkEnds.size(); ++i)
        late += chunkEnds[i] - chunkEnds[i - 1] > 0.015;
    EXPECT_LT(late, static_cast<int>(chunkEnds.size() / 20)) << "chunks follow the 10 ms schedule";

    // Markers only with chunks whose number is a multiple of 1000, with that chunk's drawn text.
    ASSERT_GE(r.markers.size(), 1u) << "chunk 1000's marker within 11 s";
    for (const auto &[text, stamp] : r.markers) {
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < chunkEnds.size(); ++i)
            if (std::fabs(chunkEnds[i] - stamp) < std::fabs(chunkEnds[nearest] - stamp)) nearest = i;
        // chunkEnds[0] belongs to chunk firstChunk, so the nearest chunk end gives the marker's
        // chunk number.
        const long k = firstChunk + static_cast<long>(nearest);
        EXPECT_EQ(k % 1000, 0) << "marker " << text << " with chunk " << k;
        EXPECT_NEAR(stamp, chunkEnds[nearest], 0.003);
        // The received text must be the one the generator returned for that same chunk.
        EXPECT_EQ(text, chunkMarkers.at(static_cast<std::size_t>(k)));
    }
}

TEST(SendMode, AChannelCountThatDoesNotFitFailsWithTheLibrarysText) {
    TempDir dir;
    const LslSetup lsl(dir);
    // A chunk of 340 values (ten 34-channel samples) cannot fit an 8-channel stream; the "\n" on
    // stdin answers the exit prompt so the process ends.
    Child tap({LslSetup::streamtap(), "send", "EEG", "8", "1000"}, dir.path().string(), "\n", lsl.env(),
              "streamtap");
    ASSERT_TRUE(tap.waitExit(20));
    // Even after the refusal the expected exit status is 0.
    EXPECT_TRUE(WIFEXITED(tap.status()) && WEXITSTATUS(tap.status()) == 0);
    const std::string err = tap.err();
    // The library logs its text of the failure; streamtap reports the refusal after it.
    const std::size_t library = err.find("not a multiple of the stream's channel count");
    const std::size_t ours =
        err.find("Got an exception: the library refused a chunk of 340 values for a stream of 8 "
                 "channels");
    EXPECT_NE(library, std::string::npos) << err;
    EXPECT_NE(ours, std::string::npos) << err;
    // The library's message must come before streamtap's report.
    EXPECT_LT(library, ours);
    const std::string out = tap.out();
    // Standard output must end with the exit prompt.
    EXPECT_EQ(out.substr(out.size() - std::string("Press any key to exit. ").size()),
              "Press any key to exit. ");
}

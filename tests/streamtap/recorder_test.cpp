// Record mode's loop on a scripted source: chunking, the marker rule, the chunk limit and the
// console and file layouts.
#include "streamtap/formats.h"
#include "streamtap/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using namespace streamtap;

namespace {

// One scripted sample: values are copied into the recorder's sample buffer, and stamp is what
// pullEeg returns for it.
struct Sample {
    std::vector<float> values;
    double stamp;
};

// A source that hands out the samples of one scripted chunk per pass.
class ScriptedSource : public RecordSource {
  public:
    std::deque<std::vector<Sample>> chunks; // one entry per pass; an empty one is a pass with nothing
    // Each pullMarker takes the front entry; once the queue is empty it returns 0.0, which the
    // tests treat as no marker waiting.
    std::deque<std::pair<std::string, double>> markers;
    // Counts every pullMarker call, including those that find nothing, so a test can check when
    // the recorder asks for a marker.
    int markerPulls = 0;
    // Counts timeCorrection calls; the first test expects one per pass that found samples.
    int corrections = 0;

    // Hands out the front chunk's samples one per call; the call after its last sample pops the
    // chunk and returns 0.0, so every chunk, even an empty one, ends its pass with one zero
    // return. With no chunks left it keeps returning 0.0. The second parameter is ignored.
    double pullEeg(float *sample, double) override {
        if (chunks.empty()) return 0.0;
        const std::vector<Sample> &front = chunks.front();
        if (next_ == front.size()) { // the end of this pass's chunk
            chunks.pop_front();
            next_ = 0;
            return 0.0;
        }
        const Sample &s = front[next_++];
        // Writes values.size() floats into the caller's buffer, so that buffer must hold at least
        // that many.
        std::copy(s.values.begin(), s.values.end(), sample);
        return s.stamp;
    }
    double pullMarker(std::string &text) override {
        ++markerPulls;
        if (markers.empty()) return 0.0;
        text = markers.front().first;
        const double stamp = markers.front().second;
        markers.pop_front();
        return stamp;
    }
    void timeCorrection() override { ++corrections; }

  private:
    // Position of the next sample within the front chunk; reset to 0 whenever that chunk is
    // popped.
    std::size_t next_ = 0;
};

// Channel c of sample n holds n * 100 + c + 0.25 and its stamp is 1000 + n * 0.001, so sample 3,
// channel 2 is 302.25, stamped 1000.003; the first channel alone tells which sample a line
// carries.
Sample sampleNumber(int n) {
    Sample s;
    for (int c = 0; c < kEegChannels; ++c)
        s.values.push_back(static_cast<float>(n * 100 + c) + 0.25f);
    s.stamp = 1000.0 + n * 0.001;
    return s;
}

// Consecutive sample numbers starting at first, so chunkOf(2, 3) holds samples 2, 3 and 4.
std::vector<Sample> chunkOf(int first, int count) {
    std::vector<Sample> chunk;
    for (int i = 0; i < count; ++i)
        chunk.push_back(sampleNumber(first + i));
    return chunk;
}

// A stdio stream writing into memory through POSIX open_memstream, so the recorder's console and
// file output can be read back.
class Memory {
  public:
    Memory() : file_(open_memstream(&buffer_, &size_)) {}
    // fclose runs first because the stream owns and may still update buffer_ until it is closed.
    ~Memory() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE *file() const { return file_; }
    // buffer_ and size_ are brought up to date only on flush, so the flush must come before
    // reading them.
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }
    // Only newline-terminated lines count: text after the last newline is dropped, so "a\nb" gives
    // {"a"}.
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        const std::string all = text();
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(all.substr(start, end - start));
        return result;
    }

  private:
    char *buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *file_;
};

// Splits on every comma, keeping empty fields and blanks; there is always at least one field, so
// "a,,b" gives {"a", "", "b"} and "x," gives {"x", ""}.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1)
        result.push_back(line.substr(start, end - start));
    result.push_back(line.substr(start));
    return result;
}

} // namespace

// The scripted source hands out each chunk in one pass: its samples, then "none waiting".
TEST(Recorder, OneLinePerSampleWithIndexAndTheLatestMarker) {
    ScriptedSource source;
    // Pass 1 finds 2 samples, pass 2 nothing, pass 3 three, pass 4 one.
    source.chunks = {chunkOf(0, 2), {}, chunkOf(2, 3), chunkOf(5, 1)};
    source.markers = {{"S 11", 2000.5}};
    Memory console;
    Recorder recorder(source, 1, console.file(), nullptr);

    // pass returns the number of samples it handled.
    EXPECT_EQ(recorder.pass(0), 2u);
    EXPECT_EQ(recorder.pass(0), 0u) << "a pass with nothing waiting writes nothing";
    // Only the first pass pulled a marker; the empty pass did not ask.
    EXPECT_EQ(source.markerPulls, 1) << "no marker pull without samples";
    // Both markers wait before pass 3, yet pass 3 takes only the first and pass 4 the second: one
    // pull per pass with samples.
    source.markers.push_back({"R  2", 2001.25});
    source.markers.push_back({"R  4", 2002.0});
    EXPECT_EQ(recorder.pass(0), 3u);
    EXPECT_EQ(recorder.pass(0), 1u);
    // Three passes had samples, so three corrections.
    EXPECT_EQ(source.corrections, 3);
    EXPECT_EQ(source.markers.size(), 0u);

    const auto lines = console.lines();
    // 2 + 3 + 1 lines; the empty pass wrote none.
    ASSERT_EQ(lines.size(), 6u);
    // index, marker text, marker time stamp of every line
    const struct {
        const char *index, *text, *stamp;
    } expected[] = {{"0", "S 11", "2000.5000"}, {"1", "S 11", "2000.5000"}, {"0", "R  2", "2001.2500"},
                    {"1", "R  2", "2001.2500"}, {"2", "R  2", "2001.2500"}, {"0", "R  4", "2002.0000"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = fields(lines[i]);
        // Print mode 1: 34 channels, the sample stamp, then index, marker text and marker stamp in
        // fields 35 to 37.
        ASSERT_EQ(f.size(), 38u) << lines[i];
        EXPECT_EQ(f[35], expected[i].index) << i;
        EXPECT_EQ(f[36], expected[i].text) << i;
        EXPECT_EQ(f[37], expected[i].stamp) << i;
    }
    EXPECT_EQ(recorder.lastMarker(), "R  4");
}

TEST(Recorder, MarkerTextRepeatsWithZeroStampAndIsEmptyBeforeTheFirst) {
    ScriptedSource source;
    source.chunks = {chunkOf(0, 1), chunkOf(1, 2), chunkOf(3, 1), chunkOf(4, 1)};
    Memory console;
    Recorder recorder(source, 2, console.file(), nullptr);
    // No marker has arrived yet, so the first line has empty text and a 0.0000 stamp.
    recorder.pass(0);
    source.markers = {{"S  9", 3000.0}};
    recorder.pass(0);
    recorder.pass(0);
    recorder.pass(0);
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 5u);
    const char *texts[] = {"", "S  9", "S  9", "S  9", "S  9"};
    const char *stamps[] = {"0.0000", "3000.0000", "3000.0000", "0.0000", "0.0000"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = fields(lines[i]);
        // Print mode 2: 10 channels and the stamp, then index, text and marker stamp in fields 11
        // to 13.
        ASSERT_EQ(f.size(), 14u) << lines[i];
        EXPECT_EQ(f[12], texts[i]) << i;
        EXPECT_EQ(f[13], stamps[i]) << i;
    }
}

// The console skips a chunk of 180 samples or more to catch up; the file must still get every sample.
TEST(Recorder, LongChunksSkipTheConsoleButReachTheFile) {
    const struct {
        int samples;
        bool onConsole;
    } cases[] = {{1, true}, {179, true}, {180, false}, {500, false}};
    for (const auto &c : cases) {
        for (const int printMode : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.samples << " samples, print mode " << printMode);
            ScriptedSource source;
            // The one-sample chunk after the long one shows that the console resumes after a
            // skipped chunk.
            source.chunks = {chunkOf(0, c.samples), chunkOf(c.samples, 1)};
            source.markers = {{"S 10", 10.0}};
            Memory console;
            Memory file;
            Recorder recorder(source, printMode, console.file(), file.file());
            EXPECT_EQ(recorder.pass(0), static_cast<std::size_t>(c.samples));
            EXPECT_EQ(recorder.pass(0), 1u);
            const auto shown = console.lines();
            const auto saved = file.lines();
            // The trailing one-sample chunk is always shown; the long chunk only when it is under
            // 180 samples.
            EXPECT_EQ(shown.size(), static_cast<std::size_t>((c.onConsole ? c.samples : 0) + 1));
            ASSERT_EQ(saved.size(), static_cast<std::size_t>(c.samples + 1));
            // Every sample in order, by its first channel (sample n holds n * 100 + 0.25).
            for (int n = 0; n <= c.samples; ++n)
                ASSERT_EQ(std::strtod(fields(saved[static_cast<std::size_t>(n)])[0].c_str(), nullptr),
                          n * 100 + 0.25)
                    << n;
            // Index, marker text and marker stamp (file fields carry a leading blank).
            const std::size_t at = printMode == 1 ? 35 : 11;
            // Takes the three fields from index at and strips at most one leading blank from each,
            // so the file and console layouts compare alike.
            const auto tail = [at](const std::string &line) {
                auto f = fields(line);
                for (std::size_t i = at; i < at + 3; ++i)
                    if (!f[i].empty() && f[i].front() == ' ') f[i].erase(0, 1);
                return std::vector<std::string>(f.begin() + static_cast<long>(at),
                                                f.begin() + static_cast<long>(at) + 3);
            };
            using Tail = std::vector<std::string>;
            EXPECT_EQ(tail(saved.front()), (Tail{"0", "S 10", "10.0000"}));
            // The last sample of the long chunk carries index samples - 1, so the index counts
            // within the chunk, not across the recording.
            EXPECT_EQ(tail(saved[static_cast<std::size_t>(c.samples - 1)])[0], std::to_string(c.samples - 1));
            // The next chunk shows the marker's text with a zero stamp, on both outputs.
            EXPECT_EQ(tail(saved.back()), (Tail{"0", "S 10", "0.0000"}));
            EXPECT_EQ(tail(shown.back()), (Tail{"0", "S 10", "0.0000"}));
        }
    }
}

TEST(Recorder, PrintModesSelectLayoutsAndHeaders) {
    // One sample: channel c holds 100 + c + 0.25 (c from 0), time stamp 1000.1, marker "S 11" at 2000.5.
    Sample s;
    for (int c = 0; c < kEegChannels; ++c)
        s.values.push_back(static_cast<float>(100 + c) + 0.25f);
    s.stamp = 1000.1;
    // Expected channel text: ch4 has every channel to four decimals, ch5 to five, ch10x4 the first
    // ten, and ch10x4spaced those ten separated by ", ".
    std::string ch4, ch5, ch10x4, ch10x4spaced;
    for (int c = 0; c < kEegChannels; ++c) {
        char v4[32], v5[32];
        std::snprintf(v4, sizeof v4, "%d.2500", 100 + c);
        std::snprintf(v5, sizeof v5, "%d.25000", 100 + c);
        ch4 += std::string(v4) + ",";
        if (c < 10) ch10x4 += std::string(v4) + ",", ch10x4spaced += std::string(v4) + ", ";
        // the file layout of print mode 1 has a blank before channels 22-24 and 32-34, two before the stamp
        const bool spaced = (c >= 21 && c <= 23) || c >= 31;
        ch5 += (spaced ? " " : "") + std::string(v5) + ",";
    }
    // Modes 0 and 3 expect nothing on either output, not even the header, although writeHeader is
    // still called.
    const struct {
        int mode;
        std::string header, console, file;
    } cases[] = {
        {1, streamtap::kFileHeader34, ch4 + "1000.1000,0,S 11,2000.5000",
         ch5 + "  1000.10000, 0, S 11,2000.5000"},
        {2, streamtap::kFileHeader10, ch10x4 + "1000.1000,0,S 11,2000.5000",
         ch10x4spaced + "1000.1000, 0, S 11, 2000.5000"},
        {0, "", "", ""},
        {3, "", "", ""},
    };
    for (const auto &c : cases) {
        ScriptedSource source;
        source.chunks = {{s}};
        source.markers = {{"S 11", 2000.5}};
        Memory console;
        Memory file;
        Recorder recorder(source, c.mode, console.file(), file.file());
        // The header goes to the file only; the console text carries no header.
        recorder.writeHeader();
        EXPECT_EQ(recorder.pass(0), 1u);
        EXPECT_EQ(console.text(), c.console.empty() ? "" : c.console + "\n") << c.mode;
        EXPECT_EQ(file.text(), c.header + (c.file.empty() ? "" : c.file + "\n")) << c.mode;
    }
}

TEST(Recorder, HeadersNameTheColumns) {
    EXPECT_STREQ(kFileHeader10,
                 "chan1,chan2,chan3,chan4,chan5,chan6,chan7,chan8,chan9,chan10,timestamps, m, , mrkr, "
                 "timestamp2 \n");
    const std::string header34 = kFileHeader34;
    EXPECT_EQ(header34.rfind("chan1,chan2,", 0), 0u);
    EXPECT_NE(header34.find(",chan33,chan34, timestamps, m, , mrkr, timestamp2 \n"), std::string::npos);
    // The header has an empty column between "m" and "mrkr", giving 39 fields against a data
    // line's 38.
    EXPECT_EQ(fields(header34).size(), 34u + 5u) << "one more column than a data line";
}

TEST(Recorder, AFailingOutputFileStopsTheRecording) {
    ScriptedSource source;
    source.chunks = {chunkOf(0, 2)};
    Memory console;
    // Every write to /dev/full fails, so the test expects pass itself to report the failed write
    // by throwing StreamError.
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    Recorder recorder(source, 1, console.file(), full);
    EXPECT_THROW(recorder.pass(0), StreamError);
    std::fclose(full);
}

#pragma once
// Record mode's loop: chunks of EEG samples with the latest marker, written to the console and to
// the output file in the layouts of formats.h. It knows no LSL; RecordSource supplies the samples.
#include "streamtap/lineformat.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace streamtap {

inline constexpr int kEegChannels = 34;
inline constexpr std::size_t kEegSampleBytes = kEegChannels * sizeof(float);
// A chunk longer than this means the loop fell behind; the console skips it so it catches up with
// the live stream. The output file gets every sample whatever the chunk's length.
inline constexpr std::size_t kMaxConsoleChunkSamples = 179;
inline constexpr const char *kOutputFileName = "vesk15_filtered_data.raw";

// Seconds from the start of one pass to the next for a stream of `nominalRate` Hz: long
// enough that the loop wakes for a few samples at a time rather than for each, short
// enough that a pass's chunk stays well below the console's limit (at most 10 ms;
// 1 ms for an irregular stream's unknown rate).
double passInterval(double nominalRate);

// A failure reported by the stream library or by the output; its text is shown to the user.
struct StreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RecordSource {
  public:
    virtual ~RecordSource() = default;
    // One EEG sample (34 floats) that is waiting or arrives within `timeout` seconds: returns its
    // time stamp, or 0 when there is none.
    virtual double pullEeg(float *sample, double timeout) = 0;
    // One waiting marker: returns its time stamp and sets `text`, or returns 0 and leaves `text`.
    virtual double pullMarker(std::string &text) = 0;
    // Asks the EEG inlet for its clock offset (kept current for the stream; the value is not used).
    virtual void timeCorrection() = 0;
};

class Recorder {
  public:
    // printMode 1: 34 channels, 2: 10 channels, otherwise nothing is written. `file` may be null.
    Recorder(RecordSource &source, int printMode, std::FILE *console, std::FILE *file);

    // Writes the file header of the print mode (none for other modes).
    void writeHeader();

    // One pass: pulls a chunk (all samples waiting, waiting up to `wait` seconds for the first),
    // then at most one marker, asks for the time correction, and writes the chunk's lines: to the
    // file always, to the console unless it holds more than kMaxConsoleChunkSamples. Returns the
    // chunk's size (0: nothing arrived).
    std::size_t pass(double wait);

    const std::string &lastMarker() const { return marker_; }

  private:
    void writeChunk(std::size_t samples, bool toConsole);

    RecordSource &source_;
    int printMode_;
    std::FILE *console_;
    std::FILE *file_;
    LineFormat consoleFormat_;
    LineFormat fileFormat_;
    int channelsShown_;
    std::vector<float> chunk_;
    std::vector<double> stamps_;
    std::string marker_;
    double markerStamp_ = 0.0;
    std::vector<double> reals_;
    std::string consoleText_;
    std::string fileLines_;
};

} // namespace streamtap

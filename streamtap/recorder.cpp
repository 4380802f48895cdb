#include "streamtap/recorder.h"

#include "streamtap/formats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace streamtap {

namespace {
bool printsLines(int printMode) {
    return printMode == 1 || printMode == 2;
}

void writeAll(std::FILE *to, const std::string &text, const char *what) {
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), to) != text.size() || std::fflush(to) != 0)
        throw StreamError(std::string("writing ") + what + " failed: " + std::strerror(errno));
}
} // namespace

double passInterval(double nominalRate) {
    if (!(nominalRate > 0)) return 0.001;
    // Half the console's chunk limit per pass.
    return std::min(0.010, static_cast<double>(kMaxConsoleChunkSamples) / 2 / nominalRate);
}

Recorder::Recorder(RecordSource &source, int printMode, std::FILE *console, std::FILE *file)
    : source_(source), printMode_(printMode), console_(console), file_(file),
      consoleFormat_(printMode == 2 ? kConsoleFormat10 : kConsoleFormat34),
      fileFormat_(printMode == 2 ? kFileFormat10 : kFileFormat34), channelsShown_(printMode == 2 ? 10 : 34) {
    chunk_.reserve(256 * kEegChannels);
    stamps_.reserve(256);
}

void Recorder::writeHeader() {
    if (!file_ || !printsLines(printMode_)) return;
    writeAll(file_, printMode_ == 2 ? kFileHeader10 : kFileHeader34, "the output file");
}

std::size_t Recorder::pass(double wait) {
    chunk_.clear();
    stamps_.clear();
    float sample[kEegChannels];
    for (double timeout = wait;; timeout = 0.0) {
        const double stamp = source_.pullEeg(sample, timeout);
        if (stamp == 0.0) break;
        chunk_.insert(chunk_.end(), sample, sample + kEegChannels);
        stamps_.push_back(stamp);
    }
    const std::size_t samples = stamps_.size();
    if (samples == 0) return 0;

    markerStamp_ = source_.pullMarker(marker_);
    source_.timeCorrection();
    if (printsLines(printMode_)) writeChunk(samples, samples <= kMaxConsoleChunkSamples);
    return samples;
}

void Recorder::writeChunk(std::size_t samples, bool toConsole) {
    if (!toConsole && !file_) return;
    consoleText_.clear();
    fileLines_.clear();
    for (std::size_t i = 0; i < samples; ++i) {
        const float *values = &chunk_[i * kEegChannels];
        reals_.assign(values, values + channelsShown_);
        reals_.push_back(stamps_[i]);
        reals_.push_back(markerStamp_);
        const int index = static_cast<int>(i);
        if (toConsole) consoleFormat_.append(consoleText_, reals_, index, marker_);
        if (file_) fileFormat_.append(fileLines_, reals_, index, marker_);
    }
    // The lines of a pass are made in the same instant: one write each shows them at once on the
    // console (it follows the stream a pass at a time) and, in the file, keeps every chunk written
    // so far when the tool is stopped.
    if (toConsole) writeAll(console_, consoleText_, "to the console");
    if (file_) writeAll(file_, fileLines_, "the output file");
}

} // namespace streamtap

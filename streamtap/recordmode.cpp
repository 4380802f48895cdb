/*
 * Runs record mode. It checks that the chosen field names a stream property, then resolves an EEG
 * stream and a marker stream with no practical time limit and checks that each has the shape the
 * reader expects. It builds one LslRecordSource from the two streams. Optional steps follow in a
 * fixed order: the survey when flag1 is 1, the save, print and chart prompts when flag2 is 1, and
 * the output file only if the save answer was 1. A Recorder then writes a header and makes passes
 * until stopSignal() turns nonzero. Stop signals are deferred only from just before the loop, so a
 * signal during the resolves or prompts keeps its default effect.
 */
#include "streamtap/recordmode.h"

#include "streamtap/lslstreams.h"
#include "streamtap/recorder.h"
#include "streamtap/stopsignal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace streamtap {

namespace {
// The library's "wait for ever".
constexpr double kForever = 32000000.0;

// Prints one resolve of all streams, using a one-second wait. After a line of input it prints the
// names from the continuous resolver, joined by single spaces. Any std::exception from either
// resolve is reported to err. The survey still ends by waiting for a line, so recording goes on
// after a failed survey.
void surveyStreams(LineInput &in, std::FILE *out, std::FILE *err) {
    try {
        std::fputs("Here is a one-shot resolve of all current streams press any key to stop:\n", out);
        std::fflush(out);
        for (const StreamInfo &info : resolveAll(1.0))
            std::fprintf(out, "%s\n\n", info.xml().c_str());
        std::fputs("Press any key to switch to the continuous resolver test: ", out);
        std::fflush(out);
        in.waitForLine();
        std::string names;
        for (const std::string &name : continuousResolverNames(5.0, 1.0))
            names += name + " ";
        // Drops the trailing space the loop leaves; the empty check keeps pop_back away from an
        // empty string when no stream was found.
        if (!names.empty()) names.pop_back();
        std::fprintf(out, "%s\n", names.c_str());
    } catch (const std::exception &e) {
        std::fflush(out);
        std::fprintf(err, "Got an exception: %s\n", e.what());
        std::fflush(err);
    }
    std::fputs("Press any key to exit. ", out);
    std::fflush(out);
    in.waitForLine();
}

// Deleter for the unique_ptr below: the file is closed when the pointer leaves scope, on return or
// on an exception out of the loop. unique_ptr does not call it for a null pointer, so not saving
// means no fclose.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
} // namespace

int runRecordMode(const StartItems &items, LineInput &in, std::FILE *out, std::FILE *err) {
    // Rejected before any resolve, with exit code 2. The other codes here are 1 for a stream that
    // does not fit or an exception, -1 for a file that cannot be created, and 0 after a stop.
    if (!isPropertyPath(items.field)) {
        std::fprintf(
            err, "streamtap: \"%s\" is not a stream property (use a name such as type, name or hostname)\n",
            items.field.c_str());
        return 2;
    }
    try {
        std::fputs("Now resolving streams...\n", out);
        std::fflush(out);
        // Matches streams of type EEG whose `field` equals `value`; only the first match is used.
        std::vector<StreamInfo> eegStreams =
            resolveByPredicate(streamPredicate(items.field, items.value, "EEG"), kForever);
        // Guards the front() below, which would be undefined on an empty result.
        if (eegStreams.empty()) throw StreamError("no EEG stream was found");
        const StreamInfo &eeg = eegStreams.front();
        std::fprintf(out, "Here is what was resolved First: \n%s\n", eeg.xml().c_str());
        // A stream with another channel count, value format or sample size is refused with code 1
        // before any data is pulled.
        if (eeg.channelCount() != kEegChannels || eeg.channelFormat() != cft_float32 ||
            eeg.sampleBytes() != static_cast<int>(kEegSampleBytes)) {
            std::fprintf(
                err,
                "streamtap: the EEG stream \"%s\" has %d channels in %d-byte samples; streamtap reads "
                "34 channels of 32-bit floats (136 bytes)\n",
                eeg.name().c_str(), eeg.channelCount(), eeg.sampleBytes());
            return 1;
        }

        std::fputs("Now creating the inlet for first stream (data)...\n", out);
        std::fputs("Now resolving a marker stream...\n", out);
        std::fflush(out);
        // For the value "EEG", any stream of type Markers is taken; for any other value, the
        // marker stream must match the same field and value.
        std::vector<StreamInfo> markerStreams =
            items.value == "EEG"
                ? resolveByProperty("type", "Markers", kForever)
                : resolveByPredicate(streamPredicate(items.field, items.value, "Markers"), kForever);
        if (markerStreams.empty()) throw StreamError("no marker stream was found");
        const StreamInfo &markers = markerStreams.front();
        std::fprintf(out, "Here is what was resolved Second: \n%s\n", markers.xml().c_str());
        // Only single-channel marker streams are read; more channels end with code 1.
        if (markers.channelCount() != 1) {
            std::fprintf(err, "streamtap: the marker stream \"%s\" has %d channels; streamtap reads one\n",
                         markers.name().c_str(), markers.channelCount());
            return 1;
        }
        std::fputs("Now creating the inlet for Marker...\n", out);
        // The source is handed a test for a received stop signal, so it can see a stop while it
        // reads.
        LslRecordSource source(eeg, markers, [] { return stopSignal() != 0; });
        std::fputs("Now pulling samples...\n", out);
        std::fflush(out);

        // flag1 of 1 runs the interactive survey before recording; the survey returns after its
        // own final line of input.
        if (items.flag1 == 1) surveyStreams(in, out, err);

        int save = 0;
        int printChoice = 0;
        if (items.flag2 == 1) {
            save = askOption(out, in, kSavePrompt);
            printChoice = askOption(out, in, kPrintPrompt);
            askOption(out, in, kChartPrompt);
        }
        // flag2 of 0 gives print mode 1, and 2 gives 2. Any other flag2 takes printChoice, which
        // is set only when flag2 is 1. For example, flag2 = 3 skips the prompts and gives print
        // mode 0.
        const int printMode = items.flag2 == 0 ? 1 : items.flag2 == 2 ? 2 : printChoice;

        // Stays null unless the save answer was 1; the Recorder then gets a null file and writes
        // only to out.
        std::unique_ptr<std::FILE, FileCloser> file;
        if (save == 1) {
            file.reset(std::fopen(kOutputFileName, "w"));
            if (!file) {
                std::fprintf(err, "streamtap: cannot create the output file \"%s\": %s\n", kOutputFileName,
                             std::strerror(errno));
                // -1 marks a failed file creation; the errno text is printed first.
                return -1;
            }
        }

        Recorder recorder(source, printMode, out, file.get());
        recorder.writeHeader();
        // From here a stop signal only sets stopSignal(), so the loop can end and the file can
        // close with every line written. Deferring stays on after this function returns.
        deferStopSignals(true);
        // The first clock comparison takes about half a second. Made before the first pull, it keeps
        // the samples of that half second from piling up into a chunk too long to be written.
        source.timeCorrection();
        // Passes are spaced so the loop takes samples in small batches: waking for every
        // sample costs more processor time than formatting it.
        const auto interval = std::chrono::duration<double>(passInterval(eeg.nominalRate()));
        // stopSignal() is checked before every pass. A pass that returns more than 0 is followed
        // by a sleep of one interval; a pass returning 0 or less is retried at once.
        while (stopSignal() == 0)
            if (recorder.pass(0.2) > 0) std::this_thread::sleep_for(interval);
        return 0; // the file closes here, before main lets the stop signal end the program
    } catch (const std::exception &e) {
        std::fflush(out);
        std::fprintf(err, "Got an exception: %s\n", e.what());
        return 1;
    }
}

} // namespace streamtap

// streamtap: records an EEG stream with its markers from the Lab Streaming Layer, or publishes a
// synthetic EEG and marker stream for trying a recording chain.
#include "streamtap/console.h"
#include "streamtap/recorder.h"
#include "streamtap/recordmode.h"
#include "streamtap/sender.h"
#include "streamtap/stopsignal.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace streamtap;

namespace {
// The project's version, as vesk --version prints it (the banner keeps its own text).
constexpr const char *kVersion = VESK_PROJECT_VERSION;

// The %s takes kOutputFileName, the file record mode writes when asked.
void printHelp() {
    std::printf("usage: streamtap field value flag1 flag2\n"
                "  record: streamtap type EEG 0 0   (a stream property, its value, 1 to list the streams\n"
                "          first, then 0: 34 channels, 2: 10 channels, 1: ask; lines go to the console,\n"
                "          and to %s when asked)\n"
                "  send:   streamtap send EEG 34 1000   (a synthetic 34-channel EEG stream and markers)\n"
                "Without the four items the banner is shown and they are read from standard input.\n"
                "  --version   the version\n  --help      this text\n",
                kOutputFileName);
}
} // namespace

int main(int argc, char **argv) {
    // Only a lone argument is read as --help, -h or --version; any argument count other than four
    // starts the banner and the dialogue.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("streamtap %s\n", kVersion);
        return 0;
    }
    // Installed before any input is read or a mode runs, so the stopSignal() check at the end
    // covers the whole run.
    installStopHandlers();
    LineInput input(std::cin);

    ItemsOrError start;
    bool coloured = false;
    if (argc == 5) {
        start = itemsFromArguments(argv[1], argv[2], argv[3], argv[4]);
    } else {
        std::fputs(bannerText().c_str(), stdout);
        std::fflush(stdout);
        // The banner ends by switching the text to dark grey, so each exit after it resets the
        // colour with "\x1b[0m".
        coloured = true;
        start = readStartItems(input);
    }
    if (!start.items) {
        if (coloured) std::fputs("\x1b[0m", stdout);
        // Standard output is flushed before the error goes to standard error, so the error appears
        // after any banner text.
        std::fflush(stdout);
        std::fprintf(
            stderr,
            "streamtap: %s\nusage: streamtap field value flag1 flag2   (e.g. streamtap type EEG 0 0)\n",
            start.error.c_str());
        return 2;
    }

    const StartItems &items = *start.items;
    // Only the field "send" selects send mode; any other field is taken as a stream property to
    // record.
    const int result = items.field == "send" ? runSendMode(items, input, stdout, stderr)
                                             : runRecordMode(items, input, stdout, stderr);
    if (coloured) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    // Reached only after both streams are flushed, so nothing buffered is lost when endBySignal
    // handles the signal.
    if (stopSignal() != 0) endBySignal(stopSignal());
    return result;
}

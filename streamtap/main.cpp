// streamtap: records an EEG stream with its markers from the Lab Streaming Layer, or publishes a
// synthetic EEG and marker stream for trying a recording chain.
#include "streamtap/console.h"
#include "streamtap/recordmode.h"
#include "streamtap/sender.h"
#include "streamtap/stopsignal.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace streamtap;

int main(int argc, char **argv) {
    installStopHandlers();
    LineInput input(std::cin);

    ItemsOrError start;
    bool coloured = false;
    if (argc == 5) {
        start = itemsFromArguments(argv[1], argv[2], argv[3], argv[4]);
    } else {
        std::fputs(bannerText().c_str(), stdout);
        std::fflush(stdout);
        coloured = true;
        start = readStartItems(input);
    }
    if (!start.items) {
        if (coloured) std::fputs("\x1b[0m", stdout);
        std::fflush(stdout);
        std::fprintf(
            stderr,
            "streamtap: %s\nusage: streamtap field value flag1 flag2   (e.g. streamtap type EEG 0 0)\n",
            start.error.c_str());
        return 2;
    }

    const StartItems &items = *start.items;
    const int result = items.field == "send" ? runSendMode(items, input, stdout, stderr)
                                             : runRecordMode(items, input, stdout, stderr);
    if (coloured) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    if (stopSignal() != 0) endBySignal(stopSignal());
    return result;
}

// streamtap's record mode against a real LSL peer: a pylsl publisher pushes EEG chunks and markers
// on a known plan and writes down what it pushed; streamtap's console lines and file are checked
// against that, value by value.
#include "streamtap/console.h"
#include "streamtap/formats.h"
#include "streamtap/recorder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace streamtap::test;

namespace {

// One sample of the EEG stream as the publisher logged it: its stamp and its channel values.
struct PushedSample {
    double stamp;
    std::vector<double> values;
};
// samplesBefore tells the checker which output line may carry this marker at the earliest.
struct PushedMarker {
    std::string text;
    double stamp;
    std::size_t samplesBefore; // samples of the stream pushed before this marker
};
struct Pushed {
    std::vector<PushedSample> samples;
    std::vector<PushedMarker> markers;
    // Set when the log holds a DONE line, meaning the publisher finished its plan.
    bool done = false;
};

// What the publisher pushed on the streams named `eeg` and `markers`.
Pushed readPushed(const std::string &path, const std::string &eeg, const std::string &markers) {
    Pushed pushed;
    // The log is tab-separated: S lines hold the stream name, stamp and values, and M lines hold
    // the stream name, text and stamp; lines for other streams are skipped.
    for (const std::string &line : splitLines(readFile(path))) {
        const auto f = splitFields(line, '\t');
        if (f[0] == "DONE") pushed.done = true;
        if (f[0] == "S" && f[1] == eeg) {
            // strtod is not checked for a parse end, so a malformed field reads as 0.
            PushedSample s{std::strtod(f[2].c_str(), nullptr), {}};
            for (std::size_t i = 3; i < f.size(); ++i)
                s.values.push_back(std::strtod(f[i].c_str(), nullptr));
            pushed.samples.push_back(s);
        }
        if (f[0] == "M" && f[1] == markers)
            pushed.markers.push_back({f[2], std::strtod(f[3].c_str(), nullptr), pushed.samples.size()});
    }
    return pushed;
}

// Formats as printf's %.Nf, the way streamtap prints, so the comparisons are made on text:
// fixed(1.5, 4) gives 1.5000.
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string trimBlanks(std::string text) {
    // Only leading blanks are removed: with none, find_first_not_of gives 0 and nothing is erased;
    // if the text is all blanks, npos erases all of it.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// One output line split into its fields: channels, time stamp, index, marker text, marker stamp.
struct Line {
    std::vector<std::string> channels;
    std::string stamp, index, marker, markerStamp;
};

// Data lines of the console: exactly the fields of the layout, starting with a number.
std::vector<Line> consoleLines(const std::string &out, std::size_t channels) {
    std::vector<Line> lines;
    for (std::string text : splitLines(out)) {
        // A pause's prompt is answered without echo here, so the next line continues it.
        const std::string pause = "Press any key to exit. ";
        if (text.rfind(pause, 0) == 0) text.erase(0, pause.size());
        const auto f = splitFields(text);
        // A data line has the channels plus four fields and starts with a digit or a minus sign;
        // prompts, the banner and stream XML fail one of these tests and are skipped. With 34
        // channels a data line needs 38 fields.
        if (f.size() != channels + 4 || text.empty() ||
            !(text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))))
            continue;
        lines.push_back({{f.begin(), f.begin() + static_cast<long>(channels)},
                         f[channels],
                         f[channels + 1],
                         f[channels + 2],
                         f[channels + 3]});
    }
    return lines;
}

// Data lines of the output file; blanks after the commas are part of the layout, one before the text.
std::vector<Line> fileLines(const std::vector<std::string> &text, std::size_t channels) {
    std::vector<Line> lines;
    for (const std::string &line : text) {
        auto f = splitFields(line);
        // Every file line after the header must parse; a wrong field count fails the test and that
        // line is skipped.
        EXPECT_EQ(f.size(), channels + 4) << line;
        if (f.size() != channels + 4) continue;
        Line parsed;
        for (std::size_t c = 0; c < channels; ++c)
            parsed.channels.push_back(trimBlanks(f[c]));
        parsed.stamp = trimBlanks(f[channels]);
        parsed.index = trimBlanks(f[channels + 1]);
        // The marker field keeps the one blank written before the text; that blank is required and
        // then removed, so an empty marker reads as empty text.
        EXPECT_EQ(f[channels + 2].rfind(' ', 0), 0u) << "the marker text follows a blank: " << line;
        parsed.marker = f[channels + 2].substr(1);
        parsed.markerStamp = trimBlanks(f[channels + 3]);
        lines.push_back(parsed);
    }
    return lines;
}

// Checks lines against what was pushed: every sample once and in order, with its values and time
// stamp; indexes counting within chunks; one marker taken by the first chunk after it was pushed
// (one per chunk), its text repeated afterwards with a zero stamp, and an empty text before it.
void expectLinesMatch(const std::vector<Line> &lines, const Pushed &pushed, int decimals, int stampDecimals,
                      const std::string &what) {
    SCOPED_TRACE(what);
    // Without DONE the publisher's log may be cut short, so no comparison against it would mean
    // anything.
    ASSERT_TRUE(pushed.done) << "the publisher did not finish its plan";
    // One line per pushed sample: none lost and none repeated.
    ASSERT_EQ(lines.size(), pushed.samples.size());
    // The zero marker stamp is always written with four decimals, even in layouts whose values use
    // five.
    const std::string zero = fixed(0.0, 4);
    std::size_t chunkStart = 0;
    std::size_t markersTaken = 0;
    std::string lastText;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const PushedSample &sample = pushed.samples[i];
        // A line may show fewer channels than the sample holds, as in the 10-channel layout.
        ASSERT_EQ(line.channels.size() <= sample.values.size(), true);
        for (std::size_t c = 0; c < line.channels.size(); ++c)
            ASSERT_EQ(line.channels[c], fixed(sample.values[c], decimals))
                << "line " << i << " channel " << c + 1;
        ASSERT_EQ(line.stamp, fixed(sample.stamp, stampDecimals)) << "line " << i;

        // Index 0 starts a new chunk; only the first line of a chunk can take a new marker, which
        // it shows by a non-zero marker stamp.
        const bool newChunk = line.index == "0";
        if (newChunk) {
            chunkStart = i;
            if (line.markerStamp != zero) {
                ASSERT_LT(markersTaken, pushed.markers.size()) << "line " << i;
                const PushedMarker &marker = pushed.markers[markersTaken];
                EXPECT_EQ(line.marker, marker.text) << "line " << i;
                EXPECT_EQ(line.markerStamp, fixed(marker.stamp, 4)) << "line " << i;
                // A marker must never show on the line of a sample that was pushed before it.
                EXPECT_GE(i, marker.samplesBefore) << "marker taken before it was pushed";
                // When several markers were pushed at the same sample count they queue, one per
                // chunk, so only a marker with no such neighbour before it is held to its exact
                // line.
                const bool waitedAlone =
                    markersTaken == 0 ||
                    pushed.markers[markersTaken - 1].samplesBefore != marker.samplesBefore;
                if (waitedAlone) {
                    EXPECT_EQ(i, marker.samplesBefore) << "taken by the first chunk after it";
                }
                lastText = marker.text;
                ++markersTaken;
            }
        } else {
            // Within a chunk the index counts from the chunk's start, e.g. the third line of a
            // chunk has index 2, and every line repeats the marker stamp of the chunk's first
            // line.
            ASSERT_EQ(line.index, std::to_string(i - chunkStart)) << "line " << i;
            ASSERT_EQ(line.markerStamp, lines[chunkStart].markerStamp) << "line " << i;
        }
        // A line with a zero stamp repeats the last marker text taken, which is empty before any;
        // a marker still pending must be taken within 3 lines of the point where it was pushed.
        if (line.markerStamp == zero) {
            EXPECT_EQ(line.marker, lastText) << "line " << i;
            if (markersTaken < pushed.markers.size()) {
                EXPECT_LT(i, pushed.markers[markersTaken].samplesBefore + 3) << "a marker waited too long";
            }
        }
    }
    // By the end every pushed marker must have been taken.
    EXPECT_EQ(markersTaken, pushed.markers.size());
}

// fileExists separates an absent output file from an empty one; status is the raw wait status.
struct RunResult {
    std::string out, err, file;
    bool fileExists = false;
    int status = 0;
};

// Starts the publisher and streamtap, lets the publisher's plan run out, then stops streamtap with
// `stopSignal` (or waits for it to end by itself when it is 0).
RunResult record(const TempDir &dir, const std::vector<std::string> &publisherArgs,
                 const std::vector<std::string> &streamtapArgs, const std::string &input,
                 int stopSignal = SIGTERM) {
    // LslSetup supplies the environment and the peer launcher that both children share.
    const LslSetup lsl(dir);
    std::vector<std::string> pubArgs = publisherArgs;
    // The publisher logs what it pushes to pushed.tsv, which readPushed later parses.
    pubArgs.insert(pubArgs.end(), {"--record", dir.file("pushed.tsv")});
    Child publisher(lsl.peer("publish.py", pubArgs), dir.path().string(), "", lsl.env(), "publisher");
    std::vector<std::string> argv = {LslSetup::streamtap()};
    argv.insert(argv.end(), streamtapArgs.begin(), streamtapArgs.end());
    // input is fed to streamtap's standard input for its typed items and prompt answers.
    Child tap(argv, dir.path().string(), input, lsl.env(), "streamtap");

    RunResult result;
    // With a stop signal, streamtap is signalled only after the publisher has exited cleanly, so
    // every pushed sample had its chance to arrive; with 0, streamtap must end by itself.
    if (stopSignal) {
        EXPECT_TRUE(publisher.waitExit(90)) << "publisher still running";
        EXPECT_TRUE(WIFEXITED(publisher.status()) && WEXITSTATUS(publisher.status()) == 0) << publisher.err();
        tap.signal(stopSignal);
    }
    EXPECT_TRUE(tap.waitExit(30)) << "streamtap did not end";
    result.out = tap.out();
    result.err = tap.err();
    result.status = tap.status();
    result.fileExists = std::filesystem::exists(dir.file(streamtap::kOutputFileName));
    result.file = readFile(dir.file(streamtap::kOutputFileName));
    return result;
}

// True only when the process was killed by that signal, not when it exited with a code.
bool endedBy(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

} // namespace

TEST(RecordMode, TypeEegPrints34ChannelLinesAndWritesNoFile) {
    TempDir dir;
    // Flags 0 0 mean no stream listing and no custom options: 34-channel lines on the console and
    // no file.
    const RunResult run = record(dir, {"--eeg", "Amp1", "--markers", "Mk1"}, {"type", "EEG", "0", "0"}, "");
    const Pushed pushed = readPushed(dir.file("pushed.tsv"), "Amp1", "Mk1");
    expectLinesMatch(consoleLines(run.out, 34), pushed, 4, 4, "console");
    EXPECT_FALSE(run.fileExists);
    EXPECT_TRUE(endedBy(run.status, SIGTERM));
    // Each progress message must appear; the XML of the resolved streams sits between them.
    for (const char *step :
         {"Now resolving streams...\nHere is what was resolved First: \n<?xml", "<name>Amp1</name>",
          "Now creating the inlet for first stream (data)...\n",
          "Now resolving a marker stream...\nHere is what was resolved Second: \n<?xml", "<name>Mk1</name>",
          "Now creating the inlet for Marker...\nNow pulling samples...\n"})
        EXPECT_NE(run.out.find(step), std::string::npos) << step;
}

TEST(RecordMode, NameAndValuePickTheStreamsOfThatNameAndPrint10Channels) {
    TempDir dir;
    const RunResult run =
        record(dir, {"--eeg", "Amp1", "--eeg", "Amp2", "--markers", "Amp1", "--markers", "Amp2"},
               {"name", "Amp1", "0", "2"}, "");
    const Pushed pushed = readPushed(dir.file("pushed.tsv"), "Amp1", "Amp1");
    expectLinesMatch(consoleLines(run.out, 10), pushed, 4, 4, "console");
    // No line fits the 34-channel count, so the two layouts are never mixed.
    EXPECT_EQ(consoleLines(run.out, 34).size(), 0u);
    EXPECT_EQ(run.out.find("decoy"), std::string::npos);
}

TEST(RecordMode, AQuoteInTheValueCannotWidenTheMatch) {
    // Pasted into the predicate unquoted, this value would also match the stream named Amp2.
    const std::string tricky = "x' or name='Amp2";
    TempDir dir;
    const RunResult run =
        record(dir, {"--eeg", tricky, "--eeg", "Amp2", "--markers", tricky, "--markers", "Amp2"},
               {"name", tricky, "0", "0"}, "");
    // Only the stream whose name is the whole tricky string is recorded; adding Amp2's samples
    // would make the line count differ.
    const Pushed pushed = readPushed(dir.file("pushed.tsv"), tricky, tricky);
    expectLinesMatch(consoleLines(run.out, 34), pushed, 4, 4, "console");
}

TEST(RecordMode, SavedFileHoldsHeaderAndEveryLineWhenStopped) {
    // signal is how streamtap gets stopped; banner says whether the output starts with the banner,
    // which these cases expect only when the items are typed rather than given as arguments.
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string input;
        std::size_t channels;
        const char *header;
        int fileDecimals, stampDecimals;
        int signal;
        bool banner;
    } cases[] = {
        // answers typed after items from the command line are each taken for their own prompt
        {"34 channels, SIGTERM",
         {"type", "EEG", "0", "1"},
         "1\n1\n0\n",
         34,
         streamtap::kFileHeader34,
         5,
         5,
         SIGTERM,
         false},
        // items typed over two lines, then the answers: save, 10 channels, Enter
        {"10 channels, Ctrl-C",
         {},
         "type EEG\n0 1\n1\n2\n\n",
         10,
         streamtap::kFileHeader10,
         4,
         4,
         SIGINT,
         true},
        {"34 channels, hang-up",
         {"type", "EEG", "0", "1"},
         "1\n1\n1\n",
         34,
         streamtap::kFileHeader34,
         5,
         5,
         SIGHUP,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunResult run = record(dir, {"--eeg", "Amp1", "--markers", "Mk1"}, c.args, c.input, c.signal);
        // Each stop signal ends streamtap by that signal, and the file must still hold its header
        // and every line.
        EXPECT_TRUE(endedBy(run.status, c.signal)) << run.status << run.err;
        const Pushed pushed = readPushed(dir.file("pushed.tsv"), "Amp1", "Mk1");
        expectLinesMatch(consoleLines(run.out, c.channels), pushed, 4, 4, "console");
        ASSERT_TRUE(run.fileExists);
        const auto fileText = splitLines(run.file);
        ASSERT_FALSE(fileText.empty());
        // splitLines drops the newline, so it is added back before comparing with the header
        // constant.
        EXPECT_EQ(fileText.front() + "\n", c.header);
        // The file uses its own decimals, five for 34 channels and four for 10, while the console
        // uses four for both.
        expectLinesMatch(fileLines({fileText.begin() + 1, fileText.end()}, c.channels), pushed,
                         c.fileDecimals, c.stampDecimals, "file");
        EXPECT_EQ(run.out.rfind("\x1b[0;92;42mStreamtap 15.31", 0) == 0, c.banner);
        EXPECT_NE(run.out.find(std::string(streamtap::kSavePrompt) + "1\n"), std::string::npos);
    }
}

// A console that stops taking output (a paused terminal) stalls the recording loop for seconds while
// the stream goes on: the file still gets every sample, and the console skips what piled up.
TEST(RecordMode, AStalledConsoleLosesNoSampleInTheFile) {
    TempDir dir;
    const LslSetup lsl(dir);
    // streamtap's standard output is a pipe this test leaves unread until the burst is over.
    const std::string console = dir.file("streamtap.out");
    ASSERT_EQ(mkfifo(console.c_str(), 0600), 0);
    // Opening read-only and non-blocking keeps the open from waiting for a writer; the flag is
    // cleared later so the drain thread's reads block until data or end of input.
    const int reader = open(console.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Child publisher(lsl.peer("publish.py", {"--eeg", "Amp1", "--markers", "Mk1", "--burst", "3000",
                                            "--record", dir.file("pushed.tsv")}),
                    dir.path().string(), "", lsl.env(), "publisher");
    Child tap({LslSetup::streamtap(), "type", "EEG", "0", "1"}, dir.path().string(), "1\n1\n0\n", lsl.env(),
              "streamtap");
    EXPECT_TRUE(publisher.waitExit(90)) << "publisher still running";
    EXPECT_TRUE(WIFEXITED(publisher.status()) && WEXITSTATUS(publisher.status()) == 0) << publisher.err();

    std::string shown;
    fcntl(reader, F_SETFL, 0);
    // The drain starts only after the publisher is done, so the pile-up has already happened; it
    // reads until the write side closes.
    std::thread drain([&] {
        char buffer[65536];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(n));
    });
    const Pushed pushed = readPushed(dir.file("pushed.tsv"), "Amp1", "Mk1");
    const auto saved = [&] { return splitLines(readFile(dir.file(streamtap::kOutputFileName))); };
    // Waits up to 200 × 50 ms = 10 s for the file to hold the header plus one line per pushed
    // sample.
    for (int i = 0; i < 200 && saved().size() < pushed.samples.size() + 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tap.signal(SIGTERM);
    EXPECT_TRUE(tap.waitExit(30));
    // Joined only after streamtap has ended, since the reads finish only once the write side is
    // closed.
    drain.join();
    close(reader);

    const auto fileText = saved();
    ASSERT_FALSE(fileText.empty());
    expectLinesMatch(fileLines({fileText.begin() + 1, fileText.end()}, 34), pushed, 5, 5, "file");
    const std::size_t onConsole = consoleLines(shown, 34).size();
    EXPECT_GT(onConsole, 0u);
    // Fewer console lines than samples shows that the console skipped some, while the file above
    // kept every one.
    EXPECT_LT(onConsole, pushed.samples.size()) << "the console did not skip the piled-up samples";
}

TEST(RecordMode, DefaultAnswersPrintAndSaveNothing) {
    const struct {
        const char *input;
        bool fileExists;
    } cases[] = {{"\n\n\n", false}, {"1\n\n\n", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        const RunResult run =
            record(dir, {"--eeg", "Amp1", "--markers", "Mk1"}, {"type", "EEG", "0", "1"}, c.input);
        EXPECT_TRUE(readPushed(dir.file("pushed.tsv"), "Amp1", "Mk1").done);
        EXPECT_EQ(consoleLines(run.out, 34).size() + consoleLines(run.out, 10).size(), 0u);
        EXPECT_EQ(run.fileExists, c.fileExists);
        EXPECT_EQ(run.file, "") << "neither header nor data";
        // A blank answer to the print prompt is echoed as 0.
        EXPECT_NE(run.out.find(std::string(streamtap::kPrintPrompt) + "0\n"), std::string::npos);
    }
}

TEST(RecordMode, StreamSurveyListsTheStreamsThenRecords) {
    TempDir dir;
    const RunResult run =
        record(dir, {"--eeg", "Amp1", "--markers", "Mk1"}, {"type", "EEG", "1", "0"}, "\n\n");
    const std::string &out = run.out;
    const std::size_t oneShot =
        out.find("Here is a one-shot resolve of all current streams press any key to stop:");
    const std::size_t continuous = out.find("Press any key to switch to the continuous resolver test: ");
    const std::size_t exit = out.find("Press any key to exit. ");
    ASSERT_NE(oneShot, std::string::npos);
    ASSERT_NE(continuous, std::string::npos);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_LT(oneShot, continuous);
    EXPECT_LT(continuous, exit);
    const std::string listed = out.substr(oneShot, continuous - oneShot);
    EXPECT_NE(listed.find("<name>Amp1</name>"), std::string::npos);
    EXPECT_NE(listed.find("<name>Mk1</name>"), std::string::npos);
    // Each resolved stream's XML ends with </info> followed by a blank line.
    EXPECT_NE(listed.find("</info>\n\n"), std::string::npos);
    // The continuous resolver's names, separated by single blanks, on one line.
    const std::string names = out.substr(continuous, exit - continuous);
    // The resolver's order is not fixed, so either order of the two names passes.
    EXPECT_TRUE(names.find("Amp1 Mk1\n") != std::string::npos ||
                names.find("Mk1 Amp1\n") != std::string::npos)
        << names;
    expectLinesMatch(consoleLines(out, 34), readPushed(dir.file("pushed.tsv"), "Amp1", "Mk1"), 4, 4,
                     "console");
}

TEST(RecordMode, RefusesEegStreamsThatAreNot34Floats) {
    const struct {
        const char *channels, *format;
    } cases[] = {{"8", "float32"}, {"34", "double64"}, {"35", "float32"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " " + c.format);
        TempDir dir;
        const RunResult run = record(dir,
                                     {"--eeg", "Amp1", "--markers", "Mk1", "--channels", c.channels,
                                      "--format", c.format, "--wait", "2"},
                                     {"type", "EEG", "0", "0"}, "", 0);
        // With stop signal 0, streamtap must refuse the stream on its own, exit with code 1 and
        // name the stream and its channel count.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
        EXPECT_NE(run.err.find("the EEG stream \"Amp1\" has " + std::string(c.channels) + " channels"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(consoleLines(run.out, 34).size(), 0u);
    }
}

TEST(RecordMode, OutputFileThatCannotBeCreatedIsReported) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(streamtap::kOutputFileName)); // a folder in its place
    const RunResult run = record(dir, {"--eeg", "Amp1", "--markers", "Mk1", "--wait", "3"},
                                 {"type", "EEG", "0", "1"}, "1\n1\n0\n", 0);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 255) << run.status; // exit code -1
    EXPECT_NE(run.err.find("cannot create the output file \"vesk15_filtered_data.raw\""), std::string::npos)
        << run.err;
}

// Bad flags given as arguments or typed, too few typed items, and a field that is not a property
// path each end with code 2 and a message naming the problem, e.g. flag 2 for 1000.5.
TEST(StartUp, BadItemsEndWithAMessageAndCode2) {
    const struct {
        std::vector<std::string> args;
        const char *input;
        const char *message;
    } cases[] = {
        {{"type", "EEG", "one", "0"}, "", "flag 1"},
        {{"send", "EEG", "34", "1000.5"}, "", "flag 2"},
        {{}, "type EEG 0 x\n", "flag 2"},
        {{}, "type EEG\n", "four items"},
        {{"name or 1=1", "Amp1", "0", "0"}, "", "not a stream property"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        std::vector<std::string> argv = {LslSetup::streamtap()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child tap(argv, dir.path().string(), c.input, {}, "streamtap");
        ASSERT_TRUE(tap.waitExit(10));
        EXPECT_TRUE(WIFEXITED(tap.status()) && WEXITSTATUS(tap.status()) == 2) << c.message;
        EXPECT_NE(tap.err().find(c.message), std::string::npos) << tap.err();
    }
}

// Both programs of a release name the same version.
TEST(StartUp, VersionIsTheDesktopProgramsVersion) {
    TempDir dir;
    const auto versionOf = [&dir](const std::string &binary, const std::string &name) {
        // QT_QPA_PLATFORM=offscreen lets the desktop program start without a display.
        Child child({binary, "--version"}, dir.path().string(), "", {{"QT_QPA_PLATFORM", "offscreen"}}, name);
        EXPECT_TRUE(child.waitExit(30)) << name;
        EXPECT_TRUE(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0) << name << child.err();
        return child.out();
    };
    const std::string tap = versionOf(LslSetup::streamtap(), "streamtap");
    const std::string vesk = versionOf(VESK_BINARY, "vesk");
    ASSERT_EQ(vesk.rfind("vesk ", 0), 0u) << vesk;
    // vesk prints 'vesk ' and then a version; streamtap must print the same version after
    // 'streamtap '.
    EXPECT_EQ(tap, "streamtap " + vesk.substr(5));
}

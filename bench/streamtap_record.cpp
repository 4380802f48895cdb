// streamtap record mode's throughput and processor time, against a pylsl inlet in the same run.
//
// This program publishes a 34-channel float EEG stream (its first channel counts the samples) and a
// marker stream (one marker a second), and has each reader record it for a few seconds at rising
// sample rates: streamtap with print mode 1 and the output file (its console lines go to a file
// too), and a default pylsl StreamInlet read with pull_chunk that writes the same file lines
// (bench/streamtap_pylsl_reader.py). A reader keeps up at a rate when its file holds every sample
// pushed, 0 ... N-1 with no gap, 0.7 s after the last push. The two readers take turns at each rate,
// and the whole ladder is run several times; then each records a 1000 Hz stream for the processor
// time it uses, again in turns.
//
// Everything runs in a network namespace of its own with only the loopback (or, where that is not
// permitted, with an LSL configuration limited to this machine).
//
// Usage: streamtap_record_bench [runs] [seconds per trial] [streamtap binary]
#include "streamtap/lsl_api.h"
#include "streamtap/synthetic.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

extern "C" int32_t lsl_wait_for_consumers(lsl_outlet out, double timeout);

namespace fs = std::filesystem;

namespace {

bool isolateNetwork() {
#ifdef __linux__
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    close(sock);
    return up;
#else
    return false;
#endif
}

std::string firstLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

struct Reader {
    const char *name;
    bool streamtap;
};

struct Trial {
    long pushed = 0;
    long received = 0;
    long first = -1, last = -1, gaps = 0;
    double cpuSeconds = 0;
    bool keptUp() const { return received == pushed && first == 0 && last == pushed - 1 && gaps == 0; }
};

// Processor time (user + system) a process has used so far, from /proc.
double cpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::atof(field.c_str());
        if (i == 15) {
            system = std::atof(field.c_str());
            break;
        }
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t start(const std::vector<std::string> &argv, const fs::path &dir, const std::string &input) {
    const fs::path in = dir / "input.txt";
    std::ofstream(in) << input;
    const pid_t pid = fork();
    if (pid == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The counts in the first column of streamtap's output file.
void countFile(const fs::path &file, Trial &trial) {
    std::FILE *in = std::fopen(file.c_str(), "r");
    if (!in) return;
    std::vector<char> line(8192);
    bool header = true;
    while (std::fgets(line.data(), static_cast<int>(line.size()), in)) {
        if (header) {
            header = false;
            continue;
        }
        const long count = std::strtol(line.data(), nullptr, 10);
        if (trial.first < 0)
            trial.first = count;
        else if (count != trial.last + 1)
            ++trial.gaps;
        trial.last = count;
        ++trial.received;
    }
    std::fclose(in);
}

Trial runTrial(const Reader &reader, double rate, double seconds, const fs::path &root,
               const std::string &streamtap) {
    const fs::path dir = root / (std::string(reader.name) + "-" + std::to_string(static_cast<long>(rate)));
    fs::create_directories(dir);
    lsl_streaminfo eegInfo = lsl_create_streaminfo("BenchEEG", "EEG", 34, rate, cft_float32, "bench-eeg");
    lsl_streaminfo markerInfo =
        lsl_create_streaminfo("BenchMarkers", "Markers", 1, 0, cft_string, "bench-markers");
    lsl_outlet eeg = lsl_create_outlet(eegInfo, 0, 360);
    lsl_outlet markers = lsl_create_outlet(markerInfo, 0, 360);

    std::vector<std::string> argv;
    std::string input;
    if (reader.streamtap) {
        argv = {streamtap, "type", "EEG", "0", "1"};
        input = "1\n1\n0\n"; // save, print mode 1, Enter
    } else {
        std::string python = firstLine(std::string(LSL_PYTHON_DIR) + "/python.path");
        argv = {python.empty() ? "/usr/bin/python3" : python,
                std::string(BENCH_SOURCE_DIR) + "/streamtap_pylsl_reader.py"};
    }
    const pid_t pid = start(argv, dir, input);

    Trial trial;
    if (lsl_wait_for_consumers(eeg, 60) > 0) {
        // streamtap opens its marker inlet with its first chunk and compares clocks before pulling;
        // a marker a second keeps its marker pull busy as in a recording.
        const int perPush = std::max(1, static_cast<int>(rate / 1000));
        const auto period = std::chrono::duration<double>(perPush / rate);
        std::vector<float> chunk(static_cast<std::size_t>(perPush) * 34, 0.0f);
        std::vector<double> stamps(static_cast<std::size_t>(perPush));
        const double cpuBefore = cpuSecondsOf(pid);
        const auto begin = std::chrono::steady_clock::now();
        const long total = static_cast<long>(rate * seconds);
        for (long k = 0; trial.pushed < total; ++k) {
            std::this_thread::sleep_until(begin + k * period);
            const double now = lsl_local_clock();
            for (int s = 0; s < perPush; ++s) {
                for (int c = 0; c < 34; ++c)
                    chunk[static_cast<std::size_t>(s * 34 + c)] =
                        c == 0 ? static_cast<float>(trial.pushed + s) : static_cast<float>(1000 + c) + 0.5f;
                stamps[static_cast<std::size_t>(s)] = now - (perPush - 1 - s) / rate;
            }
            lsl_push_chunk_ftnp(eeg, chunk.data(), chunk.size(), stamps.data(), 1);
            trial.pushed += perPush;
            if (static_cast<long>(trial.pushed / rate) !=
                static_cast<long>((trial.pushed - perPush) / rate)) {
                const char *text = "S 11";
                const uint32_t length = 4;
                lsl_push_sample_buftp(markers, &text, &length, 0.0, 1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        trial.cpuSeconds = cpuSecondsOf(pid) - cpuBefore;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    lsl_destroy_outlet(eeg);
    lsl_destroy_outlet(markers);
    lsl_destroy_streaminfo(eegInfo);
    lsl_destroy_streaminfo(markerInfo);

    // Both readers write the same file lines: the counts in their first column show what arrived.
    countFile(dir / "vesk15_filtered_data.raw", trial);
    fs::remove_all(dir);
    return trial;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median m (range lo - hi)" with `decimals` decimals.
std::string summary(const std::vector<double> &v, int decimals) {
    if (v.empty()) return "not measured";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char buf[160];
    std::snprintf(buf, sizeof buf, "median %.*f (range %.*f - %.*f)", decimals, median(v), decimals, *lo,
                  decimals, *hi);
    return buf;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0; // recording time of each trial
    const std::string streamtap = argc > 3 ? argv[3] : STREAMTAP_BINARY;
    const bool isolated = isolateNetwork();
    const std::string loadAtStart = firstLine("/proc/loadavg");
    const fs::path root = fs::temp_directory_path() / ("streamtap-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path config = root / "lsl.cfg";
    std::ofstream(config)
        << "[ports]\nIPv6 = disable\n[multicast]\nResolveScope = machine\nListenAddress = 127.0.0.1\n"
        << "[lab]\nKnownPeers = {127.0.0.1}\nSessionID = streamtap-bench-" << getpid()
        << "\n[log]\nlevel = -2\n";
    setenv("LSLAPICFG", config.c_str(), 1);
    setenv("PYLSL_LIB", LSL_LIBRARY_PATH, 1);
    setenv("PYTHONPATH", (std::string(LSL_PYTHON_DIR) + "/py").c_str(), 1);

    const Reader readers[] = {{"streamtap", true}, {"pylsl inlet", false}};
    const double rates[] = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
    std::printf("streamtap: %s\nHighest sample rate of a 34-channel float stream at which each reader's file "
                "keeps every sample of %.0f s (0 ... N-1, no gap); %d runs, the readers taking turns at "
                "each rate. Network: %s.\n\n",
                streamtap.c_str(), seconds, runs,
                isolated ? "own namespace, loopback only" : "machine-scoped LSL configuration");
    std::printf(
        "| run | rate (Hz) | streamtap samples | gaps | pylsl samples | gaps |\n|---|---|---|---|---|---|\n");
    std::vector<double> best[2], rateRatios;
    for (int run = 1; run <= runs; ++run) {
        double runBest[2] = {0, 0};
        bool failed[2] = {false, false};
        for (const double rate : rates) {
            Trial trials[2];
            // Alternate which reader goes first, so neither always meets the machine in the same state.
            for (int k = 0; k < 2; ++k) {
                const int r = (k + run) % 2;
                if (failed[r]) continue;
                trials[r] = runTrial(readers[r], rate, seconds, root, streamtap);
                if (trials[r].keptUp())
                    runBest[r] = rate;
                else
                    failed[r] = true;
            }
            const auto cell = [](const Trial &t) {
                if (!t.pushed) return std::string("-");
                return std::to_string(t.received) + "/" + std::to_string(t.pushed) +
                       (t.keptUp() ? " ok" : "");
            };
            std::printf("| %d | %.0f | %s | %ld | %s | %ld |\n", run, rate, cell(trials[0]).c_str(),
                        trials[0].gaps, cell(trials[1]).c_str(), trials[1].gaps);
            std::fflush(stdout);
            if (failed[0] && failed[1]) break;
        }
        for (int r = 0; r < 2; ++r)
            best[r].push_back(runBest[r]);
        if (runBest[1] > 0) rateRatios.push_back(runBest[0] / runBest[1]);
    }

    const double cpuSeconds = 3 * seconds;
    std::vector<double> cpu[2], cpuRatios;
    std::printf(
        "\nProcessor time (user + system) while a 1000 Hz stream is recorded for %.0f s (from the first "
        "sample to 0.7 s after the last):\n\n| run | streamtap (s) | samples | pylsl inlet (s) | samples "
        "|\n|---|---|---|---|---|\n",
        cpuSeconds);
    for (int run = 1; run <= runs; ++run) {
        Trial trials[2];
        for (int k = 0; k < 2; ++k) {
            const int r = (k + run) % 2;
            trials[r] = runTrial(readers[r], 1000, cpuSeconds, root, streamtap);
        }
        std::printf("| %d | %.3f | %ld/%ld | %.3f | %ld/%ld |\n", run, trials[0].cpuSeconds,
                    trials[0].received, trials[0].pushed, trials[1].cpuSeconds, trials[1].received,
                    trials[1].pushed);
        std::fflush(stdout);
        for (int r = 0; r < 2; ++r)
            cpu[r].push_back(trials[r].cpuSeconds);
        if (trials[1].cpuSeconds > 0) cpuRatios.push_back(trials[0].cpuSeconds / trials[1].cpuSeconds);
    }

    const double rateRatio = median(rateRatios), cpuRatio = median(cpuRatios);
    std::printf("\n| measure | streamtap | pylsl inlet | ratio streamtap / pylsl |\n|---|---|---|---|\n");
    std::printf("| highest rate kept (Hz) | %s | %s | %s |\n", summary(best[0], 0).c_str(),
                summary(best[1], 0).c_str(), summary(rateRatios, 2).c_str());
    std::printf("| processor time at 1 kHz (s) | %s | %s | %s |\n", summary(cpu[0], 3).c_str(),
                summary(cpu[1], 3).c_str(), summary(cpuRatios, 2).c_str());
    std::printf(
        "\nGoal, rate ratio >= 1: %s (median %.2f). Goal, processor-time ratio <= 0.5: %s (median %.2f).\n",
        !rateRatios.empty() && rateRatio >= 1 ? "met" : "NOT met", rateRatio,
        !cpuRatios.empty() && cpuRatio <= 0.5 ? "met" : "NOT met", cpuRatio);
    std::printf("\nLoad average at the start and the end: %s / %s\n", loadAtStart.c_str(),
                firstLine("/proc/loadavg").c_str());
    fs::remove_all(root);
    return 0;
}

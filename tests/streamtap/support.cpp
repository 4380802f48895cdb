/*
 * Runs streamtap and the LSL peer programs as real processes for tests, and gives helpers to check
 * what they print. TempDir makes a folder that is deleted with its contents. LslSetup writes an
 * LSL configuration into that folder and builds the environment the peers and streamtap need. A
 * test passes that environment and an argv from peer() or streamtap() to Child, waits with
 * waitExit, then reads the captured out() and err(). readFile, splitLines and splitFields turn
 * that output into lines and fields.
 */
#include "support.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace streamtap::test {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is passed as writable data and
    // then kept as the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "streamtap-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string &path) {
    // A file that cannot be opened yields an empty string, because nothing is copied from the
    // unopened buffer.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n' and gives no empty last line for a trailing newline, so "a\nb\n"
    // yields two lines; a '\r' stays on its line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> splitFields(const std::string &line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each separator ends one field, so n separators give n+1 fields: "a,,b" gives "a", "", "b",
    // and an empty line gives one empty field.
    for (;;) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

Child::Child(const std::vector<std::string> &argv, const std::string &dir, const std::string &input,
             const Environment &env, const std::string &name)
    : outPath_(dir + "/" + name + ".out"), errPath_(dir + "/" + name + ".err") {
    const std::string inPath = dir + "/" + name + ".in";
    // The input is written to a file before fork, so the child reads it as its standard input and
    // then reaches end of file.
    std::ofstream(inPath, std::ios::binary) << input;
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // In the child, failing to open or redirect any of the three files or to enter dir ends it
    // with status 127, the same code as a failed execv, so the parent sees either only through
    // status().
    if (pid_ == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        // Each pair overrides the inherited variable of that name; the rest of the parent's
        // environment passes through unchanged.
        for (const auto &[key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
}

Child::~Child() {
    // A child that has not been reaped is killed and waited for, so it neither outlives the test
    // nor stays a zombie.
    if (!done_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

// Polls with WNOHANG every 10 ms until the child is reaped or the deadline passes. After a reap,
// later calls return true at once. A waitpid error is treated like a child still running until the
// deadline.
bool Child::waitExit(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done_) {
        const int r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_)
            done_ = true;
        else if (std::chrono::steady_clock::now() >= until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void Child::signal(int signal) {
    // After the reap the pid can belong to another process, so no signal is sent then.
    if (!done_) kill(pid_, signal);
}

namespace {
std::string firstLine(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

LslSetup::LslSetup(const TempDir &dir) {
    // The counter and the process id together make each setup's SessionID distinct, even for
    // several setups in one test program.
    static std::atomic<int> counter{0};
    const std::string config = dir.file("lsl.cfg");
    std::ofstream(config) << "[ports]\nIPv6 = disable\n"
                          << "[multicast]\nResolveScope = machine\nListenAddress = 127.0.0.1\n"
                          << "[lab]\nKnownPeers = {127.0.0.1}\nSessionID = streamtap-test-" << getpid() << "-"
                          << counter++ << "\n"
                          << "[log]\nlevel = -1\n";
    // LSLAPICFG points the LSL library at the file just written. The other values come from
    // build-time macros and reach the children through Child's env.
    env_ = {{"LSLAPICFG", config},
            {"PYLSL_LIB", LSL_LIBRARY_PATH},
            {"PYTHONPATH", std::string(LSL_SETUP_DIR) + "/py"},
            {"PYTHONUNBUFFERED", "1"},
            {"LSAN_OPTIONS", std::string("suppressions=") + PEERS_DIR + "/../../lsan.supp"}};
}

std::vector<std::string> LslSetup::peer(const std::string &script,
                                        const std::vector<std::string> &args) const {
    std::string python = firstLine(std::string(LSL_SETUP_DIR) + "/python.path");
    if (python.empty()) python = "/usr/bin/python3";
    std::vector<std::string> argv = {python, std::string(PEERS_DIR) + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string LslSetup::streamtap() {
    return STREAMTAP_BINARY;
}

} // namespace streamtap::test

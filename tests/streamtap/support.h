#pragma once
// Running streamtap and its LSL peers from a test: child processes with their own folder, input,
// captured output and an LSL configuration that keeps the traffic on the loopback.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace streamtap::test {

// A fresh folder, removed afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

std::string readFile(const std::string &path);
std::vector<std::string> splitLines(const std::string &text);
std::vector<std::string> splitFields(const std::string &line, char separator = ',');

using Environment = std::vector<std::pair<std::string, std::string>>;

// A child process with standard input from a text and output captured in files of `dir`.
class Child {
  public:
    Child(const std::vector<std::string> &argv, const std::string &dir, const std::string &input,
          const Environment &env, const std::string &name);
    ~Child(); // kills and reaps a child still running
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // True when the child ended within `seconds`.
    bool waitExit(double seconds);
    void signal(int signal);
    int status() const { return status_; } // wait status
    std::string out() const { return readFile(outPath_); }
    std::string err() const { return readFile(errPath_); }

  private:
    int pid_ = -1;
    bool done_ = false;
    int status_ = 0;
    std::string outPath_;
    std::string errPath_;
};

// LSL set up for one test: a configuration in `dir` limited to this machine's loopback with a
// session of its own, and the environment the peers and streamtap need.
class LslSetup {
  public:
    explicit LslSetup(const TempDir &dir);
    const Environment &env() const { return env_; }
    // Runs a peer script of tests/streamtap/peers with the Python that has pylsl.
    std::vector<std::string> peer(const std::string &script, const std::vector<std::string> &args) const;
    static std::string streamtap();

  private:
    Environment env_;
};

} // namespace streamtap::test

#pragma once
// Owning wrappers of the liblsl handles streamtap uses, and the inlet pair record mode reads.
// Library failures become StreamError with the library's own text.
#include "streamtap/lsl_api.h"
#include "streamtap/recorder.h"

#include <functional>
#include <string>
#include <vector>

namespace streamtap {

// The library's text for the last failure (or the error code when it has none).
std::string lslErrorText(int32_t code);

class StreamInfo {
  public:
    explicit StreamInfo(lsl_streaminfo handle = nullptr) : handle_(handle) {}
    StreamInfo(StreamInfo &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    StreamInfo &operator=(StreamInfo &&other) noexcept;
    StreamInfo(const StreamInfo &) = delete;
    StreamInfo &operator=(const StreamInfo &) = delete;
    ~StreamInfo();

    lsl_streaminfo get() const { return handle_; }
    std::string xml() const;
    std::string name() const;
    int channelCount() const { return lsl_get_channel_count(handle_); }
    lsl_channel_format_t channelFormat() const { return lsl_get_channel_format(handle_); }
    int sampleBytes() const { return lsl_get_sample_bytes(handle_); }
    double nominalRate() const { return lsl_get_nominal_srate(handle_); }

  private:
    lsl_streaminfo handle_;
};

// Waits until at least one stream matches (the wait gives up after `timeout` seconds: the caller
// passes the library's "for ever" of 32000000 s), and returns every stream found.
std::vector<StreamInfo> resolveByPredicate(const std::string &predicate, double timeout);
std::vector<StreamInfo> resolveByProperty(const std::string &property, const std::string &value,
                                          double timeout);
// Every stream visible after `wait` seconds.
std::vector<StreamInfo> resolveAll(double wait);
// The names of the streams a continuous resolver saw within `gather` seconds.
std::vector<std::string> continuousResolverNames(double forgetAfter, double gather);

// Long enough that no realistic stall of the recording loop (a busy disk, a paused console)
// loses samples: the library drops the oldest once the buffer is full.
inline constexpr int32_t kInletBufferSeconds = 360;

class Inlet {
  public:
    // A buffer of kInletBufferSeconds (as the outlets keep), samples sent in the chunks the sender
    // pushes (sample by sample, a fast stream costs a system call per sample on both sides),
    // reconnecting by itself when the stream comes back.
    explicit Inlet(const StreamInfo &info);
    Inlet(const Inlet &) = delete;
    Inlet &operator=(const Inlet &) = delete;
    ~Inlet();
    lsl_inlet get() const { return handle_; }

  private:
    lsl_inlet handle_;
};

// Record mode's samples from an EEG inlet and a marker inlet.
class LslRecordSource : public RecordSource {
  public:
    // `stopRequested` lets the otherwise unbounded wait for the time correction end.
    LslRecordSource(const StreamInfo &eeg, const StreamInfo &markers, std::function<bool()> stopRequested);
    double pullEeg(float *sample, double timeout) override;
    double pullMarker(std::string &text) override;
    void timeCorrection() override;

  private:
    Inlet eeg_;
    Inlet markers_;
    std::function<bool()> stopRequested_;
};

} // namespace streamtap

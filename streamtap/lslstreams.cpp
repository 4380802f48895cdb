/*
 * Wraps liblsl handles so each is destroyed once: StreamInfo owns a stream description, Inlet owns
 * an inlet opened from one, and the resolve functions return vectors of StreamInfo.
 * LslRecordSource keeps an EEG inlet and a marker inlet and answers Recorder's pulls, turning a
 * timeout into a zero time stamp and any other library failure into a StreamError that carries
 * lslErrorText.
 */
#include "streamtap/lslstreams.h"

#include <chrono>
#include <thread>
#include <utility>

namespace streamtap {

std::string lslErrorText(int32_t code) {
    const char *text = lsl_last_error();
    if (text && *text) return text;
    switch (code) {
    case lsl_timeout_error:
        return "the operation timed out";
    case lsl_lost_error:
        return "the stream has been lost";
    case lsl_argument_error:
        return "an argument was incorrectly specified";
    case lsl_internal_error:
        return "an internal error occurred";
    default:
        return "error code " + std::to_string(code);
    }
}

// Swapping hands this object's old handle to `other`, whose destructor then frees it.
StreamInfo &StreamInfo::operator=(StreamInfo &&other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
}

StreamInfo::~StreamInfo() {
    if (handle_) lsl_destroy_streaminfo(handle_);
}

std::string StreamInfo::xml() const {
    char *text = lsl_get_xml(handle_);
    if (!text) throw StreamError(lslErrorText(lsl_internal_error));
    std::string result(text);
    lsl_destroy_string(text);
    return result;
}

std::string StreamInfo::name() const {
    const char *text = lsl_get_name(handle_);
    return text ? text : "";
}

namespace {
constexpr uint32_t kResolveBuffer = 1024;

// A negative count is an error code and throws; otherwise each of the first `count` handles is
// wrapped, so it is destroyed with its StreamInfo.
std::vector<StreamInfo> collect(lsl_streaminfo *found, int32_t count) {
    if (count < 0) throw StreamError(lslErrorText(count));
    std::vector<StreamInfo> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        result.emplace_back(found[i]);
    return result;
}
} // namespace

std::vector<StreamInfo> resolveByPredicate(const std::string &predicate, double timeout) {
    std::vector<lsl_streaminfo> found(kResolveBuffer);
    return collect(found.data(),
                   lsl_resolve_bypred(found.data(), kResolveBuffer, predicate.c_str(), 1, timeout));
}

std::vector<StreamInfo> resolveByProperty(const std::string &property, const std::string &value,
                                          double timeout) {
    std::vector<lsl_streaminfo> found(kResolveBuffer);
    return collect(found.data(), lsl_resolve_byprop(found.data(), kResolveBuffer, property.c_str(),
                                                    value.c_str(), 1, timeout));
}

std::vector<StreamInfo> resolveAll(double wait) {
    std::vector<lsl_streaminfo> found(kResolveBuffer);
    return collect(found.data(), lsl_resolve_all(found.data(), kResolveBuffer, wait));
}

std::vector<std::string> continuousResolverNames(double forgetAfter, double gather) {
    lsl_continuous_resolver resolver = lsl_create_continuous_resolver(forgetAfter);
    if (!resolver) throw StreamError(lslErrorText(lsl_internal_error));
    // A resolver that has just started has seen nothing yet: give the streams time to answer.
    std::this_thread::sleep_for(std::chrono::duration<double>(gather));
    std::vector<lsl_streaminfo> found(kResolveBuffer);
    // The resolver is destroyed before collect can throw on a negative count, so it is never left
    // behind.
    const int32_t count = lsl_resolver_results(resolver, found.data(), kResolveBuffer);
    lsl_destroy_continuous_resolver(resolver);
    std::vector<std::string> names;
    // The names are copied out; the vector of infos, and with it their handles, is freed once the
    // loop ends.
    for (const StreamInfo &info : collect(found.data(), count))
        names.push_back(info.name());
    return names;
}

// The arguments are the buffer length, 0 to take the sender's own chunking, and 1 to recover a
// lost stream, as Inlet's declaration describes.
Inlet::Inlet(const StreamInfo &info) : handle_(lsl_create_inlet(info.get(), kInletBufferSeconds, 0, 1)) {
    if (!handle_) throw StreamError(lslErrorText(lsl_internal_error));
}

Inlet::~Inlet() {
    lsl_destroy_inlet(handle_);
}

LslRecordSource::LslRecordSource(const StreamInfo &eeg, const StreamInfo &markers,
                                 std::function<bool()> stopRequested)
    : eeg_(eeg), markers_(markers), stopRequested_(std::move(stopRequested)) {}

double LslRecordSource::pullEeg(float *sample, double timeout) {
    int32_t ec = lsl_no_error;
    const double stamp =
        lsl_pull_sample_v(eeg_.get(), sample, static_cast<int32_t>(kEegSampleBytes), timeout, &ec);
    // A timeout is not a failure: it returns 0, which ends Recorder::pass's loop of pulls for the
    // chunk.
    if (ec != lsl_no_error && ec != lsl_timeout_error) throw StreamError(lslErrorText(ec));
    return ec == lsl_no_error ? stamp : 0.0;
}

double LslRecordSource::pullMarker(std::string &text) {
    char *value = nullptr;
    uint32_t length = 0;
    int32_t ec = lsl_no_error;
    // A zero timeout never waits, so after a pass with no marker the previous text stays, and
    // Recorder writes that last marker on every line until another one arrives.
    const double stamp = lsl_pull_sample_buf(markers_.get(), &value, &length, 1, 0.0, &ec);
    if (ec != lsl_no_error && ec != lsl_timeout_error) throw StreamError(lslErrorText(ec));
    if (ec == lsl_no_error && stamp != 0.0 && value) text.assign(value, length);
    if (value) lsl_destroy_string(value);
    return ec == lsl_no_error ? stamp : 0.0;
}

void LslRecordSource::timeCorrection() {
    // The first estimate can take a while; waiting in short steps keeps a stop request honoured.
    for (;;) {
        int32_t ec = lsl_no_error;
        // Each try waits at most 0.5 s and the offset it returns is discarded; a stop request ends
        // the loop without an estimate.
        lsl_time_correction(eeg_.get(), 0.5, &ec);
        if (ec == lsl_no_error) return;
        if (ec != lsl_timeout_error) throw StreamError(lslErrorText(ec));
        if (stopRequested_()) return;
    }
}

} // namespace streamtap

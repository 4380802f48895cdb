/*
 * Publishes a synthetic EEG stream and a one-channel string marker stream through the Lab
 * Streaming Layer C interface, until an error ends it. send() creates both outlets and checks the
 * declared channel count against the generator's 34 values per sample. It then loops on a
 * steady-clock schedule: each pass makes a 10-sample chunk, stamps the samples back from the
 * library's local clock, pushes the chunk, and on every 1000th pass also pushes that chunk's
 * marker. send() has no normal exit.
 */
#include "streamtap/sender.h"

#include "streamtap/lslstreams.h"
#include "streamtap/synthetic.h"

#include <chrono>
#include <thread>
#include <vector>

namespace streamtap {

namespace {
// One chunk per 10 ms with 10 samples each is 1000 samples per second, whatever rate the stream
// declares.
constexpr auto kChunkPeriod = std::chrono::milliseconds(10);
// At the 10 ms period, a marker goes out every 10 seconds.
constexpr long kChunksPerMarker = 1000;
// The buffer length handed to lsl_create_outlet.
constexpr int32_t kOutletBufferSeconds = 360;

// Owns one outlet handle. Copying is deleted, so lsl_destroy_outlet runs once per handle. A null
// stream info is reported with the text of lsl_argument_error, and a null outlet with that of
// lsl_internal_error.
class Outlet {
  public:
    Outlet(const char *name, const char *type, int channels, double rate, lsl_channel_format_t format,
           const char *sourceId) {
        StreamInfo info(lsl_create_streaminfo(name, type, channels, rate, format, sourceId));
        if (!info.get()) throw StreamError(lslErrorText(lsl_argument_error));
        handle_ = lsl_create_outlet(info.get(), 0, kOutletBufferSeconds);
        if (!handle_) throw StreamError(lslErrorText(lsl_internal_error));
    }
    Outlet(const Outlet &) = delete;
    Outlet &operator=(const Outlet &) = delete;
    ~Outlet() { lsl_destroy_outlet(handle_); }
    lsl_outlet get() const { return handle_; }

  private:
    lsl_outlet handle_ = nullptr;
};

// The push functions return only a code; the library logs its own text of the failure (on the
// error output, by default) just before.
void checkPush(int32_t ec, const std::string &what) {
    // Only negative codes fail. The thrown text names what was pushed and the code.
    if (ec < 0) throw StreamError("the library refused " + what + " (error code " + std::to_string(ec) + ")");
}

void send(const StartItems &items, std::FILE *out) {
    std::fputs("Now  Make a new stream with 34 chans, 1000Hz sampling rate, 32 bit ...\n", out);
    // The declared count and rate come from flag1 and flag2, not from the generator, which always
    // produces 34 values per sample.
    const int channels = items.flag1;
    const double rate = items.flag2;
    Outlet eeg("vesk_EEG_Stream", "EEG", channels, rate, cft_float32, "dogs000");
    Outlet markers("vesk_Marker_Stream", "Markers", 1, 0.0, cft_string, "cats000");
    std::fputs("Now sending data...", out);
    std::fflush(out);

    // 34 × 10 = 340 floats per chunk.
    constexpr int kValues = SyntheticEeg::kChannels * SyntheticEeg::kChunkSamples;
    // The library checks that a chunk divides into whole samples of the stream; a channel count
    // that divides it evenly but is not 34 would pass that check and scramble the samples.
    if (channels != SyntheticEeg::kChannels && (channels <= 0 || kValues % channels == 0))
        throw StreamError("the stream has " + std::to_string(channels) + " channels, but each sample holds " +
                          std::to_string(SyntheticEeg::kChannels) + " values");

    SyntheticEeg synthetic;
    SyntheticEeg::Chunk chunk{};
    std::vector<double> stamps(kValues); // room for as many samples as the library may count
    // A rate of 0 or less gives spacing 0, so all ten stamps equal `now`.
    const double spacing = rate > 0 ? 1.0 / rate : 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0;; ++k) {
        // Sleeping until start + k·10 ms, rather than for 10 ms, keeps the time spent in each pass
        // from adding drift.
        std::this_thread::sleep_until(start + k * kChunkPeriod);
        const char *marker = synthetic.nextChunk(chunk);
        const double now = lsl_local_clock();
        // The last sample gets `now` and sample i is (9 − i)·spacing older; at 1000 Hz, sample 0
        // is stamped 9 ms before now.
        for (int i = 0; i < SyntheticEeg::kChunkSamples; ++i)
            stamps[static_cast<std::size_t>(i)] = now - (SyntheticEeg::kChunkSamples - 1 - i) * spacing;
        // The final 1 asks the library to push the data through at once.
        checkPush(lsl_push_chunk_ftnp(eeg.get(), chunk.data(), kValues, stamps.data(), 1),
                  "a chunk of " + std::to_string(kValues) + " values for a stream of " +
                      std::to_string(channels) + " channels");
        // k = 0 qualifies, so the first chunk carries a marker, then chunks 1000, 2000 and so on.
        // A marker is drawn for every chunk, but only these are sent.
        if (k % kChunksPerMarker == 0) {
            const uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(marker));
            // One string sample given as a pointer plus a length; timestamp 0.0 lets the library
            // stamp it with its own clock.
            checkPush(lsl_push_sample_buftp(markers.get(), &marker, &length, 0.0, 1), "a marker");
        }
    }
}
} // namespace

int runSendMode(const StartItems &items, LineInput &in, std::FILE *out, std::FILE *err) {
    try {
        // send returns only by throwing, so the message and the wait below end every send run.
        send(items, out);
    } catch (const std::exception &e) {
        std::fflush(out);
        std::fprintf(err, "Got an exception: %s\n", e.what());
        std::fflush(err);
        std::fputs("Press any key to exit. ", out);
        std::fflush(out);
        in.waitForLine();
    }
    return 0;
}

} // namespace streamtap

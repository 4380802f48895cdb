#pragma once
// The Lab Streaming Layer marker outlet: one string stream that carries every
// marker of a task (EEG 4), or mirrors the markers sent to a port when
// "markers/lslMirror" is on. liblsl is loaded when first needed, so VESK starts
// and runs without it; the outlet then reports itself unavailable.
#include <QString>

namespace vesk::markers {

struct LslApi;

// What the outlet publishes about itself.
struct LslStreamDescription {
    QString name;        // "markers/lslStreamName", "VESK Markers" by default
    QString sourceId;    // stable across restarts of the same program folder and study
    QString version;     // program version
    QString participant; // participant number and site letters of the run
    QString site;
    QString definition; // the definition the hub launched
    bool operator==(const LslStreamDescription &) const = default;
};

inline constexpr const char *kLslStreamType = "Markers";
inline constexpr const char *kLslDefaultName = "VESK Markers";

// The stream's source id for a program folder and a study file: the same inputs
// give the same id, so a recorder finds the stream again after a restart.
QString lslSourceId(const QString &programFolder, const QString &studyFile);
// The description of the running program: settings, program folder, signed-in
// participant and the hub's last launch.
LslStreamDescription currentLslDescription();
// Whether markers sent to a port are mirrored into the outlet.
bool lslMirrorOn();

// Whether a definition of the open study sends its markers to the outlet (EEG 4).
bool studyHasLslDefinition();

// How long a run waits for a recorder to connect to a new outlet before its first
// marker ("markers/lslConsumerWaitSeconds").
inline constexpr double kLslConsumerWaitSeconds = 5.0;
double lslConsumerWaitSeconds();

class LslMarkerOutlet {
  public:
    LslMarkerOutlet() = default;
    ~LslMarkerOutlet();
    LslMarkerOutlet(const LslMarkerOutlet &) = delete;
    LslMarkerOutlet &operator=(const LslMarkerOutlet &) = delete;

    // Opens the outlet for `description`; an open outlet with the same description
    // is kept, one with another is replaced (same source id: recorders reconnect).
    // False, with error(), when liblsl or the outlet is unavailable.
    bool open(const LslStreamDescription &description);
    bool isOpen() const { return outlet_ != nullptr; }
    void close();
    // The library's clock, in seconds (0 while no outlet is open).
    double now() const;
    // Waits until a recorder is connected, for what is left of `seconds` since the
    // outlet was opened; true when one is.
    bool waitForConsumer(double seconds);
    // One marker with the time it was sent, pushed through at once.
    bool push(const QString &text, double stamp);
    const QString &error() const { return error_; }
    const LslStreamDescription &description() const { return description_; }

  private:
    const LslApi *api_ = nullptr; // the library the outlet was opened through
    void *outlet_ = nullptr;
    LslStreamDescription description_;
    QString error_;
    double openedAt_ = 0; // the library's clock when the outlet was opened
};

// The library file loaded: "markers/lslLibrary", else the one VESK was built with.
QString lslLibraryPath();

} // namespace vesk::markers

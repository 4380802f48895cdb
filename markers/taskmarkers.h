#pragma once
// The task side of the marker facility: every task that sends markers reads its
// definition's EEG value and calls these. Nothing here ever raises an error into
// the task or shows a box: a port that is missing or fails leaves the task running
// without markers, and what happened is in the marker form's logs.
#include <QString>
#include <functional>

namespace vesk::markers {

// Marker port kinds, as the definition's EEG field holds them.
enum class MarkerKind { None = 0, Serial = 1, Parallel = 2, LabJack = 3, Lsl = 4 };
MarkerKind markerKind(int eeg);

class TaskMarkers {
  public:
    // A port kind also sends to the LSL outlet when "markers/lslMirror" is on.
    explicit TaskMarkers(int eeg = 0);
    MarkerKind kind() const { return kind_; }
    bool active() const { return kind_ != MarkerKind::None; }
    bool toLsl() const { return kind_ == MarkerKind::Lsl || mirror_; }

    // At task start: serial opens the port and sets it up; parallel opens the port
    // and runs the serial set-up too; LabJack sets the device up; LSL (and a
    // mirrored port) opens the outlet, described with the run's participant and
    // definition, and waits a bounded time for a recorder to connect; the IO log says
    // whether one did.
    void start() const;
    // One marker with the given decimal code (or text, for serial and parallel).
    // The LSL sample carries the time taken just before the port write.
    void send(int code) const;
    void send(const QString &code) const;

  private:
    MarkerKind kind_;
    bool mirror_ = false;
};

// Opens the LSL outlet ahead of any run, so a recorder can find it before the first
// task starts (the marker form does so at start-up when the study has a definition
// with EEG 4). A run still waits for a recorder before its first marker.
void openLslOutletEarly();

// Told of every marker a task sends (the whole-programme dry run counts them).
using MarkerObserver = std::function<void(MarkerKind kind, const QString &code)>;
MarkerObserver setMarkerObserver(MarkerObserver observer);

} // namespace vesk::markers

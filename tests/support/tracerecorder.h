#pragma once
// A task presenter for engine tests: every common call is recorded with the
// virtual time it happened at, waits advance virtual time, and a task's own
// display calls are recorded through `log`. A trace test then asserts a whole
// run's timed events.
//
//   struct Rec : vesk::test::TraceRecorder<vesk::lexdec::Presenter> {
//       void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
//       ...
//   };
#include "app/clock.h"
#include "app/kelpounit.h"
#include "tasks/kit/taskpresenter.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::test {

struct TraceEvent {
    double atMs; // virtual time since the recorder was made
    QString what;
    QString detail;
    bool operator==(const TraceEvent &) const = default;
};

template <class Presenter> class TraceRecorder : public Presenter {
  public:
    TraceRecorder() : origin_(clock().counter()) {}

    void wait(int ms) override {
        log("wait", QString::number(ms));
        zutimems(ms);
    }
    void marker(int code) override { log("marker", QString::number(code)); }
    void trialLine(const QString &line) override {
        lines << line;
        log("line", line);
    }
    void message(const QString &text) override { log("message", text); }
    void timer(bool enabled, int intervalMs) override {
        log("timer", enabled ? QString::number(intervalMs) : QStringLiteral("off"));
    }
    void finished() override {
        ++finishedCount;
        log("finished", {});
    }

    void log(const QString &what, const QString &detail) {
        events.push_back({counterToMs(origin_, clock().counter()), what, detail});
    }
    double nowMs() const { return counterToMs(origin_, clock().counter()); }
    // Events of one kind, or "what=detail" texts of all, for compact assertions.
    std::vector<TraceEvent> only(const QString &what) const {
        std::vector<TraceEvent> out;
        for (const auto &e : events)
            if (e.what == what) out.push_back(e);
        return out;
    }

    std::vector<TraceEvent> events;
    QStringList lines;
    int finishedCount = 0;

  private:
    int64_t origin_;
};

} // namespace vesk::test

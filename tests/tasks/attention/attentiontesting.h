/*
 * Test helpers for the attention engine. Recorder stands in for the presenter: display calls
 * become time-stamped lines in events, and markers, trial lines, messages, saves and layouts are
 * kept in public members for assertions. Its wait, fireTimer and pressAfter move the shared
 * VirtualClock forward, so a whole game plays out in virtual time with no real delay. gameColumns,
 * gameDefinition, testContext and line build the definition, the participant context and the trial
 * lines an engine needs, with overrides merged over the defaults.
 */
#pragma once
// A presenter that records what the engine shows, waits for, sends and stores,
// with virtual times, and a game definition with sensible defaults.
#include "app/clock.h"
#include "tasks/attention/attentionengine.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

// Readable QStrings in test messages and failures.
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
    return os << s.toStdString();
}
// Google Test calls PrintTo when it shows a value in a failure; the quotes make an empty QString
// visible.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace vesk::attention::test {

class Recorder : public AttentionPresenter {
  public:
    // t0_ is the clock reading at construction, and now() counts from it, so event times start at
    // 0 for this recorder.
    explicit Recorder(VirtualClock &clock) : clock_(clock), t0_(clock.nowMs()) {}

    double now() const { return clock_.nowMs() - t0_; }
    // Moves the origin, so later events, and timerSince values, are timed from this call, for
    // example from just before startGame.
    void restartTime() { t0_ = clock_.nowMs(); }
    // Times are printed with no decimals, so an event at 1250.4 ms reads "1250 ...".
    void log(const QString &what) { events << QStringLiteral("%1 %2").arg(now(), 0, 'f', 0).arg(what); }

    void show(Stimulus s) override { log(QStringLiteral("show ") + stimulusName(s)); }
    void hide(Stimulus s) override { log(QStringLiteral("hide ") + stimulusName(s)); }
    void showFeedback(const QString &text, QPoint) override { log(QStringLiteral("feedback ") + text); }
    // The expected event times in the engine tests depend on this wait moving virtual time
    // forward: after a 500 ms wait, the next event is logged 500 ms later.
    void wait(int ms) override {
        waits.push_back(ms);
        zutimems(ms);
    }
    // openedPort stays at -1 until the engine asks for a marker port.
    void openMarkerPort(int eeg) override { openedPort = eeg; }
    int openedPort = -1;
    void sendMarker(const MarkerCode &code) override {
        markers.push_back(code);
        log(QStringLiteral("marker %1/%2").arg(code.text).arg(code.labJack));
    }
    // timerSince marks when the timer was last started, and fireTimer computes the due time from
    // it.
    void setTrialTimer(bool enabled, int interval) override {
        timerOn = enabled;
        timerInterval = interval;
        timerSince = now();
    }
    void appendTrialLine(const QString &line) override { lines << line; }
    void message(const PlayerMessage &m) override {
        messages.push_back(m);
        log(QStringLiteral("message ") + QString::number(m.kind));
    }
    void saveGame(const SavedGame &g) override { saves.push_back(g); }
    // An upload is counted in uploads and a plain export in exports.
    void exportGame(bool upload) override { (upload ? uploads : exports) += 1; }
    void finished() override { ++finishedCount; }
    void layoutTrial(const TrialDisplay &d) override { displays.push_back(d); }
    void setTarget(const QString &text, int offset) override {
        log(QStringLiteral("target %1 at %2").arg(text).arg(offset));
    }
    void setCueStars(int first, int second, bool both) override {
        log(QStringLiteral("stars %1%2")
                .arg(first)
                .arg(both ? QStringLiteral(" %1").arg(second) : QString()));
    }
    void setBackgroundRed(bool red) override { log(red ? QStringLiteral("red") : QStringLiteral("normal")); }

    // Fires the trial timer as the form's repeating timer would: its interval after it
    // was last started or fired, or at once when presenting took longer than that.
    // Returns false (and does nothing) while the timer is stopped.
    template <typename Task> bool fireTimer(Task &task) {
        // A stopped timer fires nothing, so a loop that calls fireTimer simply does nothing once
        // the game has turned the timer off.
        if (!timerOn) return false;
        // Example: started at 1750 with a 3000 ms interval, the timer is due at 4750; at 2000 the
        // clock moves 2750 forward, and at 5000 it fires at once without moving back.
        const double due = timerSince + timerInterval;
        if (due > now()) clock_.advanceMs(due - now());
        // timerSince is set before timerFired runs, so a setTrialTimer called inside that call
        // restarts the interval from the time it makes.
        timerSince = now();
        task.timerFired();
        return true;
    }
    // A press `ms` after the reaction-time clock started.
    void pressAfter(AttentionEngine &engine, double ms, int button) {
        // state().start is divided by 1e6 to put it on the clock's millisecond scale; with start
        // at 1750 ms and ms = 400, the target is 2150. If that time has already passed, the press
        // happens now.
        const double target = static_cast<double>(engine.state().start) / 1e6 + ms;
        if (target > clock_.nowMs()) clock_.advanceMs(target - clock_.nowMs());
        engine.mouseDown(button);
    }

    QStringList events;
    std::vector<int> waits;
    std::vector<MarkerCode> markers;
    QStringList lines;
    std::vector<PlayerMessage> messages;
    std::vector<SavedGame> saves;
    std::vector<TrialDisplay> displays;
    int exports = 0, uploads = 0, finishedCount = 0;
    bool timerOn = false;
    int timerInterval = 0;
    double timerSince = 0;

  private:
    VirtualClock &clock_;
    double t0_;
};

// Column texts of a training-game definition named "ANS": list order, 1250 ms
// fixations (FixD 1), 500 ms words, no mask, markers off, mouse and arrow keys.
inline QMap<QString, QString> gameColumns() {
    // Every value is text, as a definition table would hold it; tests change single columns
    // through the overrides of gameDefinition.
    return {{"whatexp", "3"},
            {"trials", ""},
            {"inst", ""},
            {"randomize", "0"},
            {"FixD", "1"},
            {"PrimeD", "500"},
            {"MaskD", "0"},
            {"MinRT", "100"},
            {"MaxRT", "2000"},
            {"fixt", "0"},
            {"PtTISI", "0"},
            {"InputDev", "2"},
            {"stypes", "0"},
            {"idiographic", "1"},
            {"Leaveon", "0"},
            {"DoubleS", "0"},
            {"whatisit", "1"},
            {"respwindow", "20"},
            {"stmdirection", "1"},
            {"framewidth", "0"},
            {"ttype", "0"},
            {"break", "0"},
            {"end", "0"},
            {"rlevelchange", "10"},
            {"clevelchange", "10"},
            {"alevelchange", "20"},
            {"mlevelchange", "30"},
            {"blevelchange", "40"},
            {"winaccu", "0.8"},
            {"autosave", "0"},
            {"dosound", "0"},
            {"simulate", "0"},
            {"simmeanrt", "600"},
            {"simsd", "100"},
            {"simaccu", "90"},
            {"simVTR", "20"},
            {"simVTP", "10"},
            {"somVTNC", "0"},
            {"simVUR", "0"},
            {"simVUP", "0"},
            {"simVUNC", "0"},
            {"simVPR", "30"},
            {"simVPP", "10"},
            {"simVPNC", "0"},
            {"simflankeru", "10"},
            {"simflankert", "20"},
            {"simflankerp", "5"},
            {"EEG", "0"},
            {"dispcolor", "0"},
            {"doboxes", "1"},
            {"boxborder", "0"},
            {"probecolor", "0.24"},
            {"fixationcolor", "0.24"},
            {"wordcolor", "5.20"}};
}

// The overrides replace defaults or add columns; the reader lambda returns an empty QString for a
// column in neither, because QMap::value defaults to that.
inline AttentionDefinition gameDefinition(const QMap<QString, QString> &overrides = {},
                                          const QString &name = QStringLiteral("ANS")) {
    QMap<QString, QString> c = gameColumns();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        c[it.key()] = it.value();
    return readAttentionDefinition(name, [&](const QString &column) { return c.value(column); });
}

inline ParticipantContext testContext() {
    ParticipantContext c;
    c.sid = QStringLiteral("12");
    c.sida = QStringLiteral("ABC");
    c.session = QStringLiteral("3");
    c.version = QStringLiteral("15.56");
    c.programme = 155;
    // A fixed now() gives every trial line the same date field, so field lists can be compared
    // exactly.
    c.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(15, 30, 0)); };
    return c;
}

// A trial line of the game: id, word, valence, place, code, direction, duration.
inline QString line(int id, const QString &word, int valence, int place, int code, int direction) {
    // The duration field is always 100; line(1, "love", 1, 1, 1, 1) gives "1,love,1,1,1,1,100".
    return QStringLiteral("%1,%2,%3,%4,%5,%6,100")
        .arg(id)
        .arg(word)
        .arg(valence)
        .arg(place)
        .arg(code)
        .arg(direction);
}

} // namespace vesk::attention::test

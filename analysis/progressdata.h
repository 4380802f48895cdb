#pragma once
// Study progress at a glance, without widgets: who trained when, how the outcomes
// move from session to session, which runs look odd and which exports still
// wait. Lines are decoded and routed by the analysis core; exports are
// cumulative (each holds its machine's whole database), so a line met in an
// earlier file is counted once.
#include "analysis/analysiscore.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace vesk::analysis::progress {

// Thresholds and the schedule, from the settings "progress/..." of the study.
struct ProgressSettings {
    int plannedSessions = 12;      // "progress/sessions"
    double intervalDays = 2.0;     // "progress/intervaldays": one session due every this many days
    int overdueDays = 7;           // "progress/overduedays": days without a session before overdue
    double fastMs = 150.0;         // "progress/fastms": answers faster than this are implausible
    double timeoutMs = 2000.0;     // "progress/timeoutms": no answer, or one this slow, is a time-out
    double maxTimeoutPercent = 20; // "progress/maxtimeoutpercent": a run above it is flagged
    double maxFastPercent = 10;    // "progress/maxfastpercent"
    QDate today = QDate::currentDate();
    static ProgressSettings fromSettings();
};

// The tasks whose outcomes are followed across sessions.
enum class Task { AttentionGame, DotProbeFaces, DotProbeWords, Interpretation, Other };
QString taskName(Task task);

// One run: the lines of one task on one day of one participant.
struct Run {
    Task task = Task::Other;
    QString definition; // the task name the lines carry
    QDate date;
    int session = 0; // the participant's n-th training day
    int trials = 0;
    int validRts = 0; // reaction times strictly between the analysis's bounds
    double rtSum = 0; // of the valid ones
    int scored = 0;   // trials with a right or wrong answer
    int correct = 0;
    int timeouts = 0;
    int fast = 0;
    double reportedAccuracy = -1; // attention game: the running accuracy of its last line
    double level = -1;            // attention game and interpretation: at the run's last line
    double points = -1;           // interpretation: total points at the last line
    // Dot probe: running means of correct valid reaction times by trial class.
    double meanU = 0, meanUU = 0;
    int nU = 0, nUU = 0;
    bool summarySaved = false; // the attention game saved its summary row that day
    int resumed = 0;           // lines saying the run went on after a crash

    double meanRt() const { return validRts ? rtSum / validRts : qQNaN(); }
    double accuracy() const {
        if (reportedAccuracy >= 0) return 100.0 * reportedAccuracy;
        return scored ? 100.0 * correct / scored : qQNaN();
    }
    double biasIndex() const { return nU && nUU ? meanU - meanUU : qQNaN(); }
    double timeoutPercent() const { return trials ? 100.0 * timeouts / trials : 0; }
    double fastPercent() const { return trials ? 100.0 * fast / trials : 0; }
};

struct Participant {
    QString site, code;
    std::vector<Run> runs; // in date order after finish()
    QList<QDate> days;     // distinct days with a run
    int expected = 0;      // sessions due by today on the schedule
    int daysSinceLast = -1;
    bool overdue = false;
    int unfinished = 0; // attention-game runs without their summary row
    int resumed = 0;
};

struct UploadState {
    QString computer; // the machine whose program folder was read
    int waiting = 0;
    QDateTime oldestWaiting;
    QDateTime lastConfirmed; // invalid: none recorded
    int sentFiles = 0;
};

struct Report {
    ProgressSettings settings;
    std::vector<Participant> participants; // by site, then code
    QList<UploadState> uploads;
    QStringList files;    // files read
    QStringList problems; // files that could not be read
    qint64 lines = 0;     // distinct lines counted
    qint64 duplicates = 0;
    bool empty() const { return participants.empty(); }
};

// Reads the files (decoded by the core's decoder) and gathers the report.
// progress(done, total, fileName) is called after each file.
class ProgressBuilder {
  public:
    explicit ProgressBuilder(ProgressSettings settings);
    void setProgressHandler(std::function<void(int, int, const QString &)> handler) {
        progress_ = std::move(handler);
    }
    // Every line of text (one decoded export).
    void addText(QStringView text);
    bool addFile(const QString &path);
    Report finish(const QList<UploadState> &uploads);
    Report build(const QStringList &files, const QList<UploadState> &uploads);

  private:
    void addLine(QStringView line);
    Run &runFor(const QString &site, const QString &code, Task task, QStringView definition,
                const QDate &date);
    static QString runKey(const QString &site, const QString &code, Task task, QStringView definition,
                          const QDate &date);

    AnalysisCore core_;
    ProgressSettings settings_;
    std::function<void(int, int, const QString &)> progress_;
    QSet<size_t> seen_;
    Fields fields_;
    std::map<std::pair<QString, QString>, Participant> participants_;
    // Runs by participant key, task, definition and day.
    std::map<QString, std::size_t> runIndex_;
    QSet<QString> summaries_; // "code,site,date" of saved attention-game summaries
    struct LastRun {
        Participant *participant = nullptr;
        std::size_t run = 0;
        Task task = Task::Other;
        QString code, site, definition, dayText;
    } last_;
    Report report_;
};

// The state of this study's export queue and upload log.
UploadState uploadStateOfThisComputer();

// The data the page shows, as the JSON block it carries.
QJsonObject toJson(const Report &report);

// The day of a date-and-time field ("14/12/2026 05:30:41", "14-12-2026 05_30_41").
QDate dayOf(QStringView dateField);

} // namespace vesk::analysis::progress

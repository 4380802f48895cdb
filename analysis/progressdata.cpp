/*
 * Turns exported trial lines into a per-participant progress report. ProgressBuilder reads files
 * through core_, splits and routes each line, and for attention-game, dot-probe and interpretation
 * lines adds up counts per run, keyed by site, code, task, definition and day. Call addFile or
 * addText any number of times, then finish once (build does both). finish sorts each participant's
 * runs by date, numbers sessions by distinct days, matches attention-game runs to saved summaries
 * and judges expected and overdue sessions. It then clears all state so the builder can be reused.
 * uploadStateOfThisComputer reads the upload queue, sent folder and log, and toJson renders a
 * Report.
 */
#include "analysis/progressdata.h"

#include "analysis/summaries.h"
#include "app/settings.h"
#include "curriculum/exportupload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vesk::analysis::progress {

// Each setting falls back to the struct's own default; an interval of zero or less becomes 1 day
// because finish divides by it.
ProgressSettings ProgressSettings::fromSettings() {
    ProgressSettings s;
    s.plannedSessions = setting(QStringLiteral("progress/sessions"), s.plannedSessions).toInt();
    s.intervalDays = setting(QStringLiteral("progress/intervaldays"), s.intervalDays).toDouble();
    s.overdueDays = setting(QStringLiteral("progress/overduedays"), s.overdueDays).toInt();
    s.fastMs = setting(QStringLiteral("progress/fastms"), s.fastMs).toDouble();
    s.timeoutMs = setting(QStringLiteral("progress/timeoutms"), s.timeoutMs).toDouble();
    s.maxTimeoutPercent =
        setting(QStringLiteral("progress/maxtimeoutpercent"), s.maxTimeoutPercent).toDouble();
    s.maxFastPercent = setting(QStringLiteral("progress/maxfastpercent"), s.maxFastPercent).toDouble();
    if (s.intervalDays <= 0) s.intervalDays = 1;
    return s;
}

QString taskName(Task task) {
    switch (task) {
    case Task::AttentionGame:
        return QStringLiteral("Attention game");
    case Task::DotProbeFaces:
        return QStringLiteral("Dot probe (faces)");
    case Task::DotProbeWords:
        return QStringLiteral("Dot probe (words)");
    case Task::Interpretation:
        return QStringLiteral("Interpretation training");
    case Task::Other:
        break;
    }
    return QStringLiteral("Other tasks");
}

// Only the first ten characters of the trimmed field are tried, so a time after the day is
// ignored. Formats are tried in order and the first valid date wins; when none fits, the result is
// an invalid date.
QDate dayOf(QStringView dateField) {
    const QStringView day = dateField.trimmed().left(10);
    for (const char *format : {"dd/MM/yyyy", "dd-MM-yyyy", "yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(day.toString(), QLatin1String(format));
        if (d.isValid()) return d;
    }
    return {};
}

namespace {
// Gives NaN for text that is not a finite number, so later comparisons and the JSON output treat
// it as absent.
double number(QStringView text) {
    double v = qQNaN();
    if (!toNumber(text, v)) return qQNaN();
    return v;
}

// The layout of the line's task: where participant, day and answer are.
struct Layout {
    Task task;
    int sid, sida, date, definition;
};
} // namespace

// The task goes in as its enum number and the day in ISO form, so the same run gets the same key
// from any line.
QString ProgressBuilder::runKey(const QString &site, const QString &code, Task task, QStringView definition,
                                const QDate &date) {
    return site + QLatin1Char(',') + code + QLatin1Char(',') + QString::number(int(task)) + QLatin1Char(',') +
           definition.toString() + QLatin1Char(',') + date.toString(Qt::ISODate);
}

ProgressBuilder::ProgressBuilder(ProgressSettings settings) : settings_(std::move(settings)) {
    core_.options().type = DataType::ANS;
}

// Returns the run for this key, creating the participant and the run when needed. runIndex_ stores
// an index into that participant's runs, not a pointer, because push_back may move the vector.
// Since finish re-sorts runs, it must clear runIndex_ as well.
Run &ProgressBuilder::runFor(const QString &site, const QString &code, Task task, QStringView definition,
                             const QDate &date) {
    const QString key = runKey(site, code, task, definition, date);
    Participant &p = participants_[{site, code}];
    if (p.code.isEmpty()) {
        p.site = site;
        p.code = code;
    }
    const auto it = runIndex_.find(key);
    if (it != runIndex_.end()) return p.runs[it->second];
    runIndex_.emplace(key, p.runs.size());
    Run r;
    r.task = task;
    r.definition = definition.toString();
    r.date = date;
    p.runs.push_back(r);
    return p.runs.back();
}

void ProgressBuilder::addLine(QStringView line) {
    fields_.split(line);
    const Routing routing = routeLine(fields_);
    if (routing.route != Route::To) return;
    // From here on, f stands for the fields of the current line only.
    const Fields &f = fields_;

    // Lines of the continued-run marker and saved attention-game summaries.
    if (is(f[0], u"resumed")) {
        // Resume lines carry the code in field 1 and the site in field 2; they count resumes and
        // add no trial.
        Participant &p = participants_[{f[2].toString(), f[1].toString()}];
        if (p.code.isEmpty()) {
            p.site = f[2].toString();
            p.code = f[1].toString();
        }
        ++p.resumed;
        return;
    }
    if (routing.kind == Kind::AnsSummary) {
        // The key is matched in finish against code, site and day, so field 2 is taken as the code
        // and field 3 as the site here.
        summaries_.insert(f[2].toString() + QLatin1Char(',') + f[3].toString() + QLatin1Char(',') +
                          dayOf(f[5]).toString(Qt::ISODate));
        return;
    }

    // Every kind not listed below returns before use, so this default is always overwritten.
    Layout layout{Task::Other, 1, 2, 4, 6};
    switch (routing.kind) {
    case Kind::Ans:
        layout = {Task::AttentionGame, 1, 2, 4, 6};
        break;
    case Kind::Faces:
        layout = {Task::DotProbeFaces, 2, 3, 5, 15};
        break;
    case Kind::Words:
        layout = {Task::DotProbeWords, 2, 3, 5, 15};
        break;
    case Kind::Interp:
        layout = {Task::Interpretation, 3, 4, 6, 8};
        break;
    default:
        return; // other tasks' layouts carry no outcome followed here
    }
    const QStringView code = f[layout.sid], site = f[layout.sida], def = f[layout.definition];
    const QStringView dayText = f[layout.date].trimmed().left(10);
    // A line without a code or site counts toward no run.
    if (code.isEmpty() || site.isEmpty()) return;
    // A run's lines follow each other: the previous line's run is found without a lookup.
    const bool sameRun = last_.participant && last_.task == layout.task && last_.code == code &&
                         last_.site == site && last_.definition == def && last_.dayText == dayText;
    if (!sameRun) {
        const QDate date = dayOf(dayText);
        runFor(site.toString(), code.toString(), layout.task, def, date);
        last_.participant = &participants_[{site.toString(), code.toString()}];
        // runFor has just made sure the key is present, so at cannot throw.
        last_.run =
            runIndex_.at(runKey(last_.participant->site, last_.participant->code, layout.task, def, date));
        last_.task = layout.task;
        last_.code = code.toString();
        last_.site = site.toString();
        last_.definition = def.toString();
        last_.dayText = dayText.toString();
    }
    Run &r = last_.participant->runs[last_.run];
    ++r.trials;

    double rt = qQNaN();
    switch (layout.task) {
    // Level and reported accuracy are overwritten by each line, so the run keeps the values of its
    // last line.
    case Task::AttentionGame:
        rt = number(f[27]);
        r.level = number(f[15]);
        r.reportedAccuracy = number(f[17]);
        break;
    case Task::DotProbeFaces:
    case Task::DotProbeWords: {
        rt = number(f[14]);
        // A trial is correct when fields 10 and 12 hold 1 and 2 in either order. Every line of the
        // run is scored.
        const bool correct = (is(f[10], u"1") && is(f[12], u"2")) || (is(f[10], u"2") && is(f[12], u"1"));
        ++r.scored;
        if (correct) ++r.correct;
        // Only correct trials with a valid time feed the two means, as running means. For example,
        // with a mean of 400 after one trial and rt 500, n becomes 2 and the mean becomes 450.
        if (correct && rt > kMinValidRt && rt < kMaxValidRt) {
            const bool u = (is(f[7], u"3") && is(f[11], u"2")) || (is(f[7], u"4") && is(f[11], u"1"));
            if (u) r.meanU += (rt - r.meanU) / ++r.nU;
            if (is(f[7], u"2")) r.meanUU += (rt - r.meanUU) / ++r.nUU;
        }
        break;
    }
    case Task::Interpretation: {
        // Empty sentence fields move the later ones up: the answer class field
        // (a million or more) anchors them; the trial number repeats two after it.
        qsizetype at = -1;
        for (qsizetype i = 16; i < f.size() && i < 30; ++i) {
            const double v = number(f[i]);
            if (v >= 1e6) {
                at = i;
                break;
            }
        }
        // When no anchor is found or the trial number does not repeat, rt stays NaN and the line
        // is counted as a timeout below. A field past the end reads as empty.
        if (at < 0 || f[at + 2] != f[0]) break;
        rt = number(f[at + 3]);
        const double desired = number(f[at + 4]);
        // Only answers of 0 or 1 are scored; points and level come from the last line.
        if (desired == 0 || desired == 1) {
            ++r.scored;
            if (desired == 1) ++r.correct;
        }
        r.points = number(f[at + 5]);
        r.level = number(f[at + 6]);
        break;
    }
    case Task::Other:
        break;
    }
    // A missing time, a time of zero or less, or one at or past the timeout counts as a timeout.
    // Any other time below fastMs counts as fast.
    if (std::isnan(rt) || rt <= 0 || rt >= settings_.timeoutMs)
        ++r.timeouts;
    else if (rt < settings_.fastMs)
        ++r.fast;
    // Both limits are exclusive; rtSum and validRts give the run's mean time.
    if (rt > kMinValidRt && rt < kMaxValidRt) {
        ++r.validRts;
        r.rtSum += rt;
    }
}

// Lines under six characters are skipped without being counted. seen_ keeps only hashes and lasts
// across files until finish, so a line repeated in a later cumulative export adds to duplicates
// and not to lines.
void ProgressBuilder::addText(QStringView text) {
    for (QStringView line : splitLines(text)) {
        if (line.size() < 6) continue;
        // Exports are cumulative: a line already counted from an earlier file is skipped.
        const size_t h = qHash(line, 0x5e5c);
        if (seen_.contains(h)) {
            ++report_.duplicates;
            continue;
        }
        seen_.insert(h);
        ++report_.lines;
        addLine(line);
    }
}

// The path is listed in files even when it cannot be read; the problem names the file and the
// reader's reason.
bool ProgressBuilder::addFile(const QString &path) {
    QString text, error;
    report_.files << path;
    if (!core_.readFile(path, text, error)) {
        report_.problems << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error);
        return false;
    }
    addText(text);
    return true;
}

// stable_sort keeps line order among runs of one day. Sessions are the 1-based positions of a
// run's day among the distinct valid days; a run with an invalid date is not found by indexOf and
// so gets session 0.
Report ProgressBuilder::finish(const QList<UploadState> &uploads) {
    Report report = std::move(report_);
    report_ = Report{};
    report.settings = settings_;
    report.uploads = uploads;
    for (auto &[key, p] : participants_) {
        std::stable_sort(p.runs.begin(), p.runs.end(),
                         [](const Run &a, const Run &b) { return a.date < b.date; });
        for (Run &r : p.runs) {
            if (r.date.isValid() && !p.days.contains(r.date)) p.days << r.date;
            r.session = int(p.days.indexOf(r.date)) + 1;
            if (r.task == Task::AttentionGame) {
                r.summarySaved = summaries_.contains(p.code + QLatin1Char(',') + p.site + QLatin1Char(',') +
                                                     r.date.toString(Qt::ISODate));
                if (!r.summarySaved) ++p.unfinished;
            }
        }
        if (!p.days.isEmpty()) {
            const qint64 sinceFirst = p.days.first().daysTo(settings_.today);
            // For example, with the first day 10 days ago and an interval of 3.5 days,
            // floor(2.857) + 1 = 3, which is then held between 1 and plannedSessions. A
            // participant is overdue when fewer distinct days than planned exist and the last one
            // is more than overdueDays ago.
            p.expected = std::clamp(int(std::floor(double(sinceFirst) / settings_.intervalDays)) + 1, 1,
                                    settings_.plannedSessions);
            p.daysSinceLast = int(p.days.last().daysTo(settings_.today));
            p.overdue = p.days.size() < settings_.plannedSessions && p.daysSinceLast > settings_.overdueDays;
        }
        report.participants.push_back(std::move(p));
    }
    // Clearing every map, the cache and the hashes lets the next batch start afresh.
    participants_.clear();
    runIndex_.clear();
    last_ = {};
    summaries_.clear();
    seen_.clear();
    return report;
}

// Files are read in the given order, and a failure does not stop the rest. The progress callback
// gets the count done, the total and the file name after each file.
Report ProgressBuilder::build(const QStringList &files, const QList<UploadState> &uploads) {
    int done = 0;
    for (const QString &path : files) {
        addFile(path);
        if (progress_) progress_(++done, int(files.size()), QFileInfo(path).fileName());
    }
    return finish(uploads);
}

UploadState uploadStateOfThisComputer() {
    UploadState s;
    s.computer = QHostInfo::localHostName();
    const upload::QueueState q = upload::queueState();
    s.waiting = q.waiting;
    s.oldestWaiting = q.oldest;
    const QDir sent(upload::sentDir());
    // Counts the .cdat files in the sent folder.
    s.sentFiles = int(sent.entryList({QStringLiteral("*.cdat")}, QDir::Files).size());
    // The log's entries begin with their time; the last one that confirmed a copy counts.
    QFile log(upload::uploadLogPath());
    if (log.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression confirmed(QStringLiteral("^Sent and confirmed: ([0-9]+)\\."));
        QDateTime entry;
        for (const QByteArray &raw : log.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            // A line that is a whole timestamp sets the time of the entries that follow it. A
            // later confirmation of more than zero files records that time, so the last such entry
            // in the log wins.
            const QDateTime t = QDateTime::fromString(line, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            if (t.isValid()) {
                entry = t;
                continue;
            }
            const QRegularExpressionMatch m = confirmed.match(line);
            if (m.hasMatch() && m.captured(1).toInt() > 0 && entry.isValid()) s.lastConfirmed = entry;
        }
    }
    return s;
}

namespace {
// Rounds to the given number of decimals and gives null for NaN; for example, 12.345 with one
// decimal becomes round(123.45) / 10 = 12.3.
QJsonValue json(double v, int decimals = 1) {
    if (std::isnan(v)) return QJsonValue::Null;
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}
QJsonValue json(const QDateTime &t) {
    return t.isValid() ? QJsonValue(t.toString(Qt::ISODate)) : QJsonValue::Null;
}
} // namespace

QJsonObject toJson(const Report &report) {
    QJsonObject root;
    const ProgressSettings &s = report.settings;
    root[QStringLiteral("today")] = s.today.toString(Qt::ISODate);
    root[QStringLiteral("settings")] = QJsonObject{
        {QStringLiteral("plannedSessions"), s.plannedSessions},
        {QStringLiteral("intervalDays"), s.intervalDays},
        {QStringLiteral("overdueDays"), s.overdueDays},
        {QStringLiteral("fastMs"), s.fastMs},
        {QStringLiteral("timeoutMs"), s.timeoutMs},
        {QStringLiteral("maxTimeoutPercent"), s.maxTimeoutPercent},
        {QStringLiteral("maxFastPercent"), s.maxFastPercent},
    };
    QJsonArray participants;
    for (const Participant &p : report.participants) {
        QJsonArray runs;
        for (const Run &r : p.runs) {
            runs.append(QJsonObject{
                {QStringLiteral("task"), taskName(r.task)},
                {QStringLiteral("definition"), r.definition},
                {QStringLiteral("date"), r.date.toString(Qt::ISODate)},
                {QStringLiteral("session"), r.session},
                {QStringLiteral("trials"), r.trials},
                {QStringLiteral("meanRt"), json(r.meanRt())},
                {QStringLiteral("accuracy"), json(r.accuracy())},
                {QStringLiteral("level"), r.level < 0 ? QJsonValue::Null : json(r.level, 0)},
                {QStringLiteral("points"),
                 r.points < 0 || std::isnan(r.points) ? QJsonValue(QJsonValue::Null) : json(r.points, 0)},
                {QStringLiteral("biasIndex"), json(r.biasIndex())},
                {QStringLiteral("timeouts"), r.timeouts},
                {QStringLiteral("fast"), r.fast},
                {QStringLiteral("flagged"),
                 r.timeoutPercent() > s.maxTimeoutPercent || r.fastPercent() > s.maxFastPercent},
                {QStringLiteral("unfinished"), r.task == Task::AttentionGame && !r.summarySaved},
            });
        }
        QJsonArray days;
        for (const QDate &d : p.days)
            days.append(d.toString(Qt::ISODate));
        participants.append(QJsonObject{
            {QStringLiteral("site"), p.site},
            {QStringLiteral("code"), p.code},
            {QStringLiteral("sessions"), int(p.days.size())},
            {QStringLiteral("expected"), p.expected},
            {QStringLiteral("daysSinceLast"), p.daysSinceLast},
            {QStringLiteral("overdue"), p.overdue},
            {QStringLiteral("unfinished"), p.unfinished},
            {QStringLiteral("resumed"), p.resumed},
            {QStringLiteral("days"), days},
            {QStringLiteral("runs"), runs},
        });
    }
    root[QStringLiteral("participants")] = participants;
    QJsonArray uploads;
    for (const UploadState &u : report.uploads)
        uploads.append(QJsonObject{
            {QStringLiteral("computer"), u.computer},
            {QStringLiteral("waiting"), u.waiting},
            {QStringLiteral("oldestWaiting"), json(u.oldestWaiting)},
            {QStringLiteral("lastConfirmed"), json(u.lastConfirmed)},
            {QStringLiteral("sent"), u.sentFiles},
        });
    root[QStringLiteral("uploads")] = uploads;
    // The files count includes unreadable files, and lines excludes the skipped duplicates.
    root[QStringLiteral("files")] = int(report.files.size());
    root[QStringLiteral("unreadable")] = QJsonArray::fromStringList(report.problems);
    root[QStringLiteral("lines")] = report.lines;
    return root;
}

} // namespace vesk::analysis::progress

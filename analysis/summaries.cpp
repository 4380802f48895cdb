/*
 * Builds per-session summary rows and chart points from the parsed data lines of dot-probe and
 * attention-training files. Each summary takes one line at a time through add. It compares the
 * first kSessionKeyLength characters of a date field with the stored key, and a change of key
 * closes the previous session into the table. startFile resets the per-file state and finishFile
 * writes whatever session is still open, so callers go startFile, add for each line, then
 * finishFile. ChartData gathers the points, and gap puts a NaN break between files.
 */
#include "analysis/summaries.h"

#include <cmath>
#include <limits>

namespace vesk::analysis {

void ChartData::clear() {
    for (auto &c : charts)
        c.clear();
    level.clear();
}

// Adds a break only to series that hold points and do not already end in one, so calling gap
// twice, or before any data, adds nothing.
void ChartData::gap() {
    const QPointF g(std::numeric_limits<double>::quiet_NaN(), 0.0);
    for (auto &c : charts)
        if (!c.empty() && !std::isnan(c.back().x())) c.push_back(g);
    if (!level.empty() && !std::isnan(level.back().x())) level.push_back(g);
}

// The level series counts too: the data is empty only when all three charts and the level series
// hold no point.
bool ChartData::empty() const {
    for (const auto &c : charts)
        if (!c.empty()) return false;
    return level.empty();
}

namespace {
// Parses field index of f into value; on failure it returns false with a message naming index and
// field, for example field 14 (rtime) is not a number: "x".
bool number(const Fields &f, int index, const char *name, double &value, QString &error) {
    if (toNumber(f[index], value)) return true;
    error = QStringLiteral("field %1 (%2) is not a number: \"%3\"")
                .arg(index)
                .arg(QLatin1String(name))
                .arg(f[index]);
    return false;
}
} // namespace

// ---- dot probe ----

QString DotProbeSummary::facesHeader() {
    return QStringLiteral("Session,sidn, sida,Trials,Date,Accuracy(%),XBias-face");
}
QString DotProbeSummary::wordsHeader() {
    return QStringLiteral("Session,sidn, sida,Trials,Date,Accuracy(%),XBias-word");
}

void DotProbeSummary::startFile() {
    session_ = 0;
    key_.clear();
    trials_ = correct_ = 0;
    meanT_ = meanU_ = meanUU_ = 0;
    nT_ = nU_ = nUU_ = 0;
}

void DotProbeSummary::copyInto(QString &to, QStringView from) {
    to.resize(0);
    to.append(from);
}

// Running mean without keeping the values: a mean of 400 over n=1 plus 500 gives n=2 and
// (400*1+500)/2 = 450.
void DotProbeSummary::addToMean(double &mean, int &n, double value) {
    ++n;
    mean = (mean * (n - 1) + value) / n;
}

bool DotProbeSummary::add(const Fields &f, QStringList &table, ChartData *charts, QString &error) {
    // A field 6 that is not a number is an error, but a version of 11 or below is skipped with
    // success and leaves the session state untouched.
    if (versionAbove11Only_) {
        double version = 0;
        if (!number(f, 6, "version", version, error)) return false;
        if (!(version > 11)) return true;
    }
    const QStringView foe = f[10], top = f[11], resp = f[12], ftype = f[7];
    const QStringView key = f[5].left(kSessionKeyLength);
    // A trial is correct when foe and resp hold crossed codes: foe 1 with resp 2, or foe 2 with
    // resp 1.
    const bool correct = (is(foe, u"1") && is(resp, u"2")) || (is(foe, u"2") && is(resp, u"1"));

    // session_ == 0 means no line of this file has been counted yet.
    const bool newSession = session_ == 0 || key != key_;
    double rt = 0;
    // Check before anything changes, so a bad line leaves the summary as it was.
    if (!(session_ > 0 && newSession) && correct && !number(f, 14, "rtime", rt, error)) return false;

    // The file's first counted line opens session 1 and then falls through, so it is counted and
    // scored as an ordinary trial.
    if (session_ == 0) {
        session_ = 1;
        key_ = key.toString();
    } else if (newSession) {
        copyInto(sid_, f[2]);
        copyInto(sida_, f[3]);
        close(table, charts);
        ++session_;
        key_ = key.toString();
        trials_ = 1; // the first trial of a session counts but is not scored
        return true;
    }
    copyInto(sid_, f[2]);
    copyInto(sida_, f[3]);
    ++trials_;
    // Incorrect trials still raise trials_ and so lower accuracy, but they add no reaction time.
    if (!correct) return true;
    ++correct_;
    // Only times strictly inside the range enter a mean, so exactly 150 or 2000 ms is dropped
    // while the trial still counts as correct.
    if (rt > kMinValidRt && rt < kMaxValidRt) {
        // ftype 3 with top 1 or ftype 4 with top 2 feeds meanT_, the crossed pairs feed meanU_,
        // ftype 2 alone feeds meanUU_, and any other ftype feeds no mean.
        if ((is(ftype, u"3") && is(top, u"1")) || (is(ftype, u"4") && is(top, u"2")))
            addToMean(meanT_, nT_, rt);
        else if ((is(ftype, u"3") && is(top, u"2")) || (is(ftype, u"4") && is(top, u"1")))
            addToMean(meanU_, nU_, rt);
        else if (is(ftype, u"2"))
            addToMean(meanUU_, nUU_, rt);
    }
    return true;
}

// A mean with no samples stays 0, so meanU_ 520 with no meanUU_ sample gives an xbias of 520;
// accuracy divides by every counted trial, so 8 correct of 10 prints 80.
void DotProbeSummary::close(QStringList &table, ChartData *charts) {
    const double xbias = meanU_ - meanUU_;
    const double accuracy = trials_ > 0 ? 100.0 * correct_ / trials_ : 0.0;
    // Column order follows facesHeader and wordsHeader, with key_ as the Date column; accuracy and
    // xbias are rounded to whole numbers.
    table << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                 .arg(session_)
                 .arg(sid_, sida_)
                 .arg(trials_)
                 .arg(key_, QString::number(accuracy, 'f', 0), QString::number(xbias, 'f', 0));
    // The session number is the x of every point: trials go to chart 0, accuracy to chart 1 and
    // xbias to chart 2.
    if (charts) {
        charts->charts[0].emplace_back(session_, trials_);
        charts->charts[1].emplace_back(session_, accuracy);
        charts->charts[2].emplace_back(session_, xbias);
    }
    // Only the counters are reset; session_ and key_ carry on, and add sets them for the next
    // session.
    trials_ = correct_ = 0;
    meanT_ = meanU_ = meanUU_ = 0;
    nT_ = nU_ = nUU_ = 0;
}

// A file with no counted line writes no row; everything is then reset, so the next file starts
// again at session 1.
void DotProbeSummary::finishFile(QStringList &table, ChartData *charts) {
    if (session_ > 0 && trials_ > 0) close(table, charts);
    startFile();
}

// ---- attention training ----

QString AttentionSummary::header() {
    return QStringLiteral(
        "Session,sidn, sida,    Date      ,        Version,  study,  Total Trials,  level,  "
        "Accuracy(%),  posbias,   nubias, negbias");
}

void AttentionSummary::startFile() {
    session_ = 0;
    key_.clear();
    pendingLine_.resize(0);
    pendingSession_ = 0;
}

// The kept line is split only here, once per session however many lines it had; fields 26, 15 and
// 17 and then 48, 49 and 47 fill the trials, level, accuracy and the three bias columns in the
// header's order.
void AttentionSummary::flushPending(QStringList &table) {
    if (pendingSession_ == 0) return;
    pendingFields_.split(pendingLine_);
    const Fields &p = pendingFields_;
    table << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                     .arg(pendingSession_)
                     .arg(p[1], p[2], p[4], p[5], p[6], p[26], p[15], p[17]) +
                 QStringLiteral(",%1,%2,%3").arg(p[48], p[49], p[47]);
    pendingSession_ = 0;
}

bool AttentionSummary::add(QStringView line, const Fields &f, QStringList &table, ChartData *charts,
                           bool plot, QString &identity, QString &error) {
    // Every numeric field is parsed before any state changes, so a bad line returns false and
    // leaves the summary as it was.
    double version = 0, level = 0, ntot = 0, neg = 0, pos = 0, nu = 0;
    if (!number(f, 5, "version", version, error)) return false;
    if (!(version > 11)) return true;
    if (!number(f, 15, "level", level, error) || !number(f, 26, "ntot", ntot, error) ||
        !number(f, 47, "rawnegbias", neg, error) || !number(f, 48, "rawposbias", pos, error) ||
        !number(f, 49, "rawnubias", nu, error))
        return false;

    const QStringView key = f[4].left(kSessionKeyLength);
    // A new key writes the previous session's row and reports this line's fields 1 and 2 through
    // identity; later lines of the same session leave identity alone.
    if (session_ == 0 || key != key_) {
        flushPending(table);
        identity = f[1].toString() + QStringLiteral(" , ") + f[2].toString();
        ++session_;
        key_ = key.toString();
    }
    // Only the session's last line is summarised: keep a copy, split it when it closes.
    pendingLine_.resize(0);
    pendingLine_.append(line);
    // A nonzero pendingSession_ marks a row still to write; flushPending clears it, so no session
    // is written twice.
    pendingSession_ = session_;

    constexpr double kUnknown = -999;
    // -999 marks an unknown bias. A line at level 30 with all three biases known adds points at x
    // = ntot, while level 29 adds none; unlike the table, the charts get every line that
    // qualifies, not only the session's last.
    if (plot && charts && level > 29 && neg != kUnknown && pos != kUnknown && nu != kUnknown) {
        charts->charts[0].emplace_back(ntot, pos);
        charts->level.emplace_back(ntot, level);
        charts->charts[1].emplace_back(ntot, nu);
        charts->charts[2].emplace_back(ntot, neg);
    }
    return true;
}

// Writes the last session's row, which no change of key would otherwise flush.
void AttentionSummary::finishFile(QStringList &table) {
    flushPending(table);
    startFile();
}

} // namespace vesk::analysis

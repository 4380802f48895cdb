/*
 * Turns exported trial-line files into a BIDS-style folder of behavioural tables.
 * DatasetBuilder::read decodes each file through an AnalysisCore, and addText groups the trial
 * lines into Runs by participant and task; keep holds one copy of a run met again in later
 * exports, the longest one. write checks the target, lets writeAll fill a hidden temporary folder
 * beside it, then renames that folder into place, so a failed write leaves nothing at the target.
 * writeAll infers column formats, makes labels unique, numbers sessions and runs, and writes the
 * per-run TSVs, per-task sidecars and the participant and dataset files.
 */
#include "analysis/bidsdataset.h"

#include "analysis/analysiscore.h"
#include "analysis/bidslayouts.h"
#include "app/session.h"
#include "curriculum/cdatexport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace vesk::analysis::bids {
namespace {

// The text of every empty cell; msToSeconds also returns it for a field that is not a number, and
// writeRun compares against it to tell the two apart.
const QString kNA = QStringLiteral("n/a");

// The fields of a line split at every comma, empty ones kept in their place.
std::vector<QStringView> splitKeepingEmpty(QStringView line) {
    std::vector<QStringView> out;
    splitFields(line, true, out);
    return out;
}

// A negative or out-of-range index yields an empty view, so a layout field of -1, or one past the
// end of a short line, reads as empty.
QStringView fieldAt(const std::vector<QStringView> &f, int i) {
    return i >= 0 && size_t(i) < f.size() ? f[size_t(i)] : QStringView();
}

// A cell of a TSV: the value as the line holds it, "n/a" when empty; a tab would
// split the cell, so it becomes a blank.
QString cell(QStringView v) {
    // Whitespace alone counts as empty; any other value keeps its surrounding spaces, because only
    // the emptiness test trims.
    if (v.trimmed().isEmpty()) return kNA;
    QString s = v.toString();
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

// The same split over the stored UTF-8 bytes, into a vector kept between lines:
// writing a large study touches every field twice, so no field is copied.
void splitBytes(QByteArrayView line, std::vector<QByteArrayView> &out) {
    out.clear();
    const char *p = line.data();
    const char *const end = p + line.size();
    while (p < end) {
        const char *start = p;
        const char first = *p;
        if (first == '"' || first == '\'') {
            const char *q = p + 1;
            while (q < end && *q != first)
                ++q;
            if (q < end) p = q + 1;
        }
        while (p < end && *p != ',')
            ++p;
        out.emplace_back(start, p - start);
        ++p;
    }
}

QByteArrayView bytesAt(const std::vector<QByteArrayView> &f, int i) {
    return i >= 0 && size_t(i) < f.size() ? f[size_t(i)] : QByteArrayView();
}

// A TSV cell from the stored bytes: as they stand, "n/a" when blank, a tab made a blank.
void appendCell(QByteArray &out, QByteArrayView v) {
    if (v.trimmed().isEmpty()) {
        out.append("n/a", 3);
        return;
    }
    const qsizetype at = out.size();
    out.append(v);
    if (std::memchr(v.data(), '\t', size_t(v.size()))) std::replace(out.begin() + at, out.end(), '\t', ' ');
}

// Milliseconds as seconds, exactly: the decimal point moved three places.
QString msToSeconds(QStringView ms) {
    // Works on the digits as written instead of dividing a double, so no binary rounding shows.
    // "1234" has its point at 4, moved to 1, giving "1.234". "1500" gives "1.500" and then "1.5"
    // once trailing zeros are cut. A sign is restored only on a non-zero result, so "-0" gives
    // "0". Exponent forms fall back to dividing the double.
    double value = 0;
    if (!toNumber(ms, value)) return kNA;
    QString t = ms.trimmed().toString();
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    const qsizetype exp = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (exp >= 0) return QString::number(value / 1000.0, 'g', 17);
    qsizetype point = t.indexOf(QLatin1Char('.'));
    QString digits = t;
    if (point < 0)
        point = t.size();
    else
        digits.remove(point, 1);
    qsizetype newPoint = point - 3;
    // Pads with zeros until a digit stands before the new point. ".5" has its point at 0, so
    // digits 5 become 00005 with the point after the first digit, giving 0.0005.
    while (newPoint < 1) {
        digits.prepend(QLatin1Char('0'));
        ++newPoint;
    }
    QString s = digits.left(newPoint) + QLatin1Char('.') + digits.mid(newPoint);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    // Drops surplus leading zeros but keeps one before the point: "012345" gives "012.345", then
    // "12.345".
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')) && s[1] != QLatin1Char('.'))
        s.remove(0, 1);
    return negative && s != QLatin1String("0") ? QLatin1Char('-') + s : s;
}

// A number column of the registration ("90000001.00") as the trial lines write it.
QString wholeNumber(QStringView text) {
    double v = 0;
    // Text whose value has a fraction, or that is not a number, comes back trimmed but otherwise
    // unchanged.
    if (toNumber(text, v) && v == double(qint64(v))) return QString::number(qint64(v));
    return text.trimmed().toString();
}

QDateTime lineTime(QStringView text) {
    return QDateTime::fromString(text.trimmed().toString(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Seconds of a "dd/mm/yyyy hh:mm:ss" stamp on a running scale, -1 when it is not one;
// read by hand, as a date parse per trial would cost more than the rest of the row.
qint64 stampSeconds(QByteArrayView text) {
    text = text.trimmed();
    if (text.size() != 19) return -1;
    int n[6] = {};
    // Digits are read at fixed places (day, month, year, hour, minute, second), and the separators
    // are not checked. Julian days let differences cross midnight and month ends: 23:59:50 and
    // 00:00:10 on the next day differ by 20 seconds.
    const int at[6] = {0, 3, 6, 11, 14, 17}, len[6] = {2, 2, 4, 2, 2, 2};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < len[k]; ++i) {
            const char c = text[at[k] + i];
            if (c < '0' || c > '9') return -1;
            n[k] = n[k] * 10 + (c - '0');
        }
    const QDate d(n[2], n[1], n[0]);
    if (!d.isValid() || n[3] > 23 || n[4] > 59 || n[5] > 59) return -1;
    return d.toJulianDay() * 86400 + n[3] * 3600 + n[4] * 60 + n[5];
}

// One optional sign, then at least one ASCII digit and nothing else: "-12" passes, while "+", ""
// and "1.0" do not.
bool isIntegerBytes(QByteArrayView v) {
    if (v.startsWith('-') || v.startsWith('+')) v = v.sliced(1);
    if (v.isEmpty()) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

// from_chars takes no leading plus, so it is stripped first. The whole view must parse, and inf or
// nan fail the finiteness test.
bool isNumberBytes(QByteArrayView v) {
    if (v.startsWith('+')) v = v.sliced(1);
    double d = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    return ec == std::errc() && ptr == v.data() + v.size() && std::isfinite(d);
}

// Consecutive trial lines of one participant and task. code is sid followed by site; session is -1
// without a curriculum session; start comes from the first line's date field; lastTrial is the
// last trial number seen, used to find where the run ends.
struct Run {
    QString code, sid, site, task;
    Kind kind = Kind::Assess;
    int session = -1;
    QDateTime start;
    qint64 lastTrial = 0;
    QList<QByteArray> lines; // UTF-8: half the memory of the text
};

// NUL separators keep the parts from running into each other. Two exports holding the same run
// from its first trial give equal keys, because the whole first line is part of the key. keep is
// only handed runs with at least one line, so first() always has an element.
QString runKey(const Run &r) {
    return r.code + QChar(0) + r.task + QChar(0) + QString::fromUtf8(r.lines.first());
}

enum class Format { Integer, Number, Text };

// One per task: width is the most fields any of its lines held, and formats and names hold one
// entry per column up to width.
struct TaskColumns {
    QString task, label;
    const TaskLayout *layout = nullptr;
    int width = 0;
    std::vector<Format> formats;
    std::vector<QString> names;
};

const char *formatName(Format f) {
    switch (f) {
    case Format::Integer:
        return "integer";
    case Format::Number:
        return "number";
    default:
        return "string";
    }
}

bool writeFile(const QString &path, const QByteArray &bytes, QString &error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QJsonObject columnJson(const QString &description, const char *units, Format format) {
    QJsonObject c{{QStringLiteral("Description"), description},
                  {QStringLiteral("Format"), QLatin1String(formatName(format))}};
    if (units) c.insert(QStringLiteral("Units"), QLatin1String(units));
    return c;
}

// Labels made unique: a second original reducing to a taken label (compared
// without case, as some file systems do) gets "n2", "n3", ... appended.
std::map<QString, QString> uniqueLabels(const std::set<QString> &originals) {
    std::map<QString, QString> out;
    std::set<QString> taken;
    for (const QString &o : originals) {
        const QString base = bidsLabel(o);
        QString label = base;
        // The set visits originals in sorted order. For A-1 and a1, A-1 comes first and takes A1;
        // then a1 finds a1 taken and becomes a1n2.
        for (int n = 2; taken.count(label.toLower()); ++n)
            label = base + QLatin1Char('n') + QString::number(n);
        taken.insert(label.toLower());
        out[o] = label;
    }
    return out;
}

// Used as read, then write: read fills runs_, programme_ and the line counts, and write turns them
// into the folder.
class DatasetBuilder {
  public:
    explicit DatasetBuilder(const DatasetOptions &o) : options_(o) {}

    // Reads through one AnalysisCore set to ANS with the options' decrypted flag, using the
    // options' decoder or else exportDecoder(). The first unreadable file fails the whole read.
    // progress gets each file's name after the file is read and before its lines are added.
    bool read(const QStringList &files, QString &error) {
        AnalysisOptions ao;
        ao.type = DataType::ANS;
        ao.decrypted = options_.decrypted;
        AnalysisCore core(ao);
        core.setDecoder(options_.decoder ? options_.decoder : exportDecoder());
        for (const QString &path : files) {
            QString text, why;
            if (!core.readFile(path, text, why)) {
                error = QStringLiteral("%1: could not be read: %2").arg(path, why);
                return false;
            }
            if (options_.progress) options_.progress(QFileInfo(path).fileName());
            addText(text);
        }
        return true;
    }

    DatasetResult write() {
        // The result starts as the counts, so repeated and other lines are reported even when
        // writing fails.
        DatasetResult result = counts_;
        if (runs_.empty()) {
            result.error = QStringLiteral("No trial lines of a task were found in the files.");
            return result;
        }
        const QFileInfo target(options_.outputDir);
        // An existing target must be a folder with no entries at all, hidden and system entries
        // included.
        if (target.exists() && (!target.isDir() || !QDir(target.absoluteFilePath())
                                                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                   QDir::Hidden | QDir::System)
                                                        .isEmpty())) {
            result.error =
                QStringLiteral("%1 already exists and is not an empty folder.").arg(options_.outputDir);
            return result;
        }
        const QString parent = target.absolutePath();
        if (!QDir().mkpath(parent)) {
            result.error = QStringLiteral("Cannot create %1.").arg(parent);
            return result;
        }
        // A hidden temporary folder in the same parent, so the final rename only moves it within
        // one folder; any early return deletes it along with what was written.
        QTemporaryDir temp(
            QDir(parent).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral("-XXXXXX")));
        if (!temp.isValid()) {
            result.error = QStringLiteral("Cannot create a folder in %1: %2").arg(parent, temp.errorString());
            return result;
        }
        if (!writeAll(temp.path(), result)) return result;
        if (target.exists()) QDir().rmdir(target.absoluteFilePath());
        if (!QDir().rename(temp.path(), target.absoluteFilePath())) {
            result.error =
                QStringLiteral("Cannot rename %1 to %2.").arg(temp.path(), target.absoluteFilePath());
            return result;
        }
        temp.setAutoRemove(false);
        return result;
    }

  private:
    // A registration line (line-ciphered at the end of an export) gives the
    // participant's programme. Only the participant number, site and programme
    // are read from it; the programme's place is certain only when none of the
    // eleven exported columns was null (a null leaves no field).
    bool readRegistration(QStringView line) {
        // Short lines, lines of odd length and lines holding a comma are refused before any
        // decryption is tried.
        if (line.size() < 16 || line.size() % 2 || line.contains(u',')) return false;
        bool ok = false;
        const QString plain = cdat::DecryptStr(line.toString(), cdat::lineKey(), &ok);
        if (!ok) return false;
        const std::vector<QStringView> f = splitKeepingEmpty(plain);
        // Any decrypted line whose second field is regs returns true, so the caller does not count
        // it as an other line, even when its field count stores no programme.
        if (f.size() < 2 || f[1] != u"regs") return false;
        constexpr size_t kAllColumns = 2 + 11, kProgrammeField = 2 + 9;
        if (f.size() == kAllColumns)
            programme_[wholeNumber(f[2]) + f[3].trimmed().toString()] = wholeNumber(f[kProgrammeField]);
        return true;
    }

    // Within one file, open holds the current run of each participant and task, and last is the
    // run of the line before. No run carries over into the next file: every open run is kept when
    // the file ends.
    void addText(const QString &text) {
        std::map<QString, Run> open; // by participant and task, within this file
        Run *last = nullptr;
        Fields routed;
        for (QStringView line : splitLines(text)) {
            routed.split(line);
            const Routing r = routeLine(routed);
            const TaskLayout *layout = r.route == Route::To ? layoutOf(r.kind) : nullptr;
            // Lines routed nowhere, or to a kind without a layout, are not trial lines.
            // Registration lines are consumed, blank ignored lines are skipped, and everything
            // else counts as an other line.
            if (!layout) {
                if (r.route == Route::Ignored && readRegistration(line.trimmed())) continue;
                if (r.route != Route::Ignored || !line.trimmed().isEmpty()) ++counts_.otherLines;
                continue;
            }
            const std::vector<QStringView> f = splitKeepingEmpty(line);
            const QStringView sidView = fieldAt(f, layout->sidField).trimmed();
            const QStringView siteView = fieldAt(f, layout->siteField).trimmed();
            double trialValue = 0, sessionValue = -1;
            const bool numbered = toNumber(fieldAt(f, layout->trialField), trialValue);
            if (!toNumber(fieldAt(f, layout->sessionField), sessionValue)) sessionValue = -1;
            // A session field that is unreadable or below 1 means no curriculum session, stored as
            // -1.
            const int session = sessionValue >= 1 ? int(sessionValue) : -1;
            // Lines of one run follow each other: the run of the line before is
            // found without building its key.
            Run *current = last;
            if (!current || current->kind != r.kind || current->sid != sidView || current->site != siteView ||
                current->task != taskNameOf(r.kind, routed).trimmed()) {
                const QString task = taskNameOf(r.kind, routed).trimmed();
                // The slot's fields are filled only while it holds no lines; kind is not part of
                // this key.
                current = &open[sidView.toString() + siteView.toString() + QChar(0) + task];
                if (current->lines.isEmpty()) {
                    current->sid = sidView.toString();
                    current->site = siteView.toString();
                    current->task = task;
                    current->kind = r.kind;
                }
            }
            last = current;
            Run &run = *current;
            // Copies are needed because run = Run() below clears the run's fields before they are
            // set again for the new run.
            const QString sid = run.sid, site = run.site, task = run.task, code = sid + site;
            // A run ends where the trial numbers begin again or the session changes.
            if (!run.lines.isEmpty() &&
                ((numbered && qint64(trialValue) <= run.lastTrial) || session != run.session)) {
                keep(std::move(run));
                run = Run();
            }
            if (run.lines.isEmpty()) {
                run.code = code;
                run.sid = sid;
                run.site = site;
                run.task = task;
                run.kind = r.kind;
                run.session = session;
                run.start = lineTime(fieldAt(f, layout->dateField));
            }
            if (numbered) run.lastTrial = qint64(trialValue);
            QByteArray stored = line.toUtf8();
            // Dropping a trailing comma makes two exports that differ only in that comma store the
            // same bytes, so their run keys match.
            if (stored.endsWith(',')) stored.chop(1);
            run.lines.append(std::move(stored));
        }
        for (auto &entry : open)
            if (!entry.second.lines.isEmpty()) keep(std::move(entry.second));
    }

    // Exports hold every run the machine stored so far: a run met again is kept
    // once, in its longest copy (a later export may hold trials a continued run
    // added).
    void keep(Run &&run) {
        const QString key = runKey(run);
        auto it = runs_.find(key);
        if (it == runs_.end()) {
            runs_.emplace(key, std::move(run));
        } else if (it->second.lines.size() < run.lines.size()) {
            counts_.repeatedLines += it->second.lines.size();
            it->second = std::move(run);
        } else {
            counts_.repeatedLines += run.lines.size();
        }
    }

    // Works in passes over runs_ in key order: formats and labels, column names, session labels,
    // each run's two tables grouped and numbered, the task sidecars, and last the participant and
    // dataset files. The first failed write stops it with error set.
    bool writeAll(const QString &root, DatasetResult &result) {
        QString &error = result.error;
        // Labels, columns and the order of runs.
        std::set<QString> codes, tasks;
        std::map<QString, QString> siteOf;
        std::map<QString, TaskColumns> columns;
        for (const auto &[key, run] : runs_) {
            codes.insert(run.code);
            tasks.insert(run.task);
            siteOf[run.code] = run.site;
            TaskColumns &tc = columns[run.task];
            tc.task = run.task;
            tc.layout = layoutOf(run.kind);
            std::vector<QByteArrayView> f;
            for (const QByteArray &line : run.lines) {
                splitBytes(line, f);
                if (int(f.size()) > tc.width) tc.width = int(f.size());
                tc.formats.resize(size_t(tc.width), Format::Integer);
                for (size_t i = 0; i < f.size(); ++i) {
                    const QByteArrayView v = f[i].trimmed();
                    // Empty values leave a column as it is, so a column never filled stays
                    // Integer. Values 3, 2.5, x move a column from Integer to Number to Text; an
                    // integer met after 2.5 passes isNumberBytes and leaves it Number.
                    if (v.isEmpty() || tc.formats[i] == Format::Text) continue;
                    if (tc.formats[i] == Format::Integer && isIntegerBytes(v)) continue;
                    tc.formats[i] = isNumberBytes(v) ? Format::Number : Format::Text;
                }
            }
        }
        const std::map<QString, QString> subject = uniqueLabels(codes);
        const std::map<QString, QString> taskLabel = uniqueLabels(tasks);
        for (auto &[task, tc] : columns) {
            tc.label = taskLabel.at(task);
            // The events table's own columns, and the names of BIDS entities, which
            // readers take from a sidecar as the file's entities.
            static const std::set<QString> reserved = {
                QStringLiteral("onset"),         QStringLiteral("duration"),  QStringLiteral("trial_type"),
                QStringLiteral("response_time"), QStringLiteral("value"),     QStringLiteral("subject"),
                QStringLiteral("session"),       QStringLiteral("task"),      QStringLiteral("run"),
                QStringLiteral("acquisition"),   QStringLiteral("datatype"),  QStringLiteral("suffix"),
                QStringLiteral("extension"),     QStringLiteral("recording"), QStringLiteral("space")};
            std::set<QString> used;
            for (int i = 0; i < tc.width; ++i) {
                // Columns beyond the layout's list, reserved names and repeated names all become
                // field_<n>, with n counting from 1.
                QString name = size_t(i) < tc.layout->columns.size()
                                   ? QLatin1String(tc.layout->columns[size_t(i)].name)
                                   : QStringLiteral("field_%1").arg(i + 1);
                if (reserved.count(name) || used.count(name)) name = QStringLiteral("field_%1").arg(i + 1);
                used.insert(name);
                tc.names.push_back(name);
            }
        }

        // Sessions: the curriculum's number, else sittings numbered by date.
        std::map<QString, std::set<QDate>> sittingDates;
        // Distinct start dates per participant, only for runs outside a curriculum session, so
        // runs started on the same day share a sitting.
        for (const auto &[key, run] : runs_)
            if (run.session < 1) sittingDates[run.code].insert(run.start.date());
        auto sessionLabel = [&](const Run &run) {
            if (run.session >= 1) return QString::number(run.session);
            const std::set<QDate> &dates = sittingDates[run.code];
            // The date's place among that participant's dates, counting from 1: with dates d1
            // before d2, a run on d2 is sitting2.
            return QStringLiteral("sitting%1")
                .arg(std::distance(dates.begin(), dates.find(run.start.date())) + 1);
        };

        // Runs of one participant, session and task, numbered by start.
        std::map<QString, std::vector<const Run *>> groups;
        for (const auto &[key, run] : runs_)
            groups[subject.at(run.code) + QChar(0) + sessionLabel(run) + QChar(0) + taskLabel.at(run.task)]
                .push_back(&run);

        for (auto &[groupKey, list] : groups) {
            // Sorted by start, with ties broken by the first line's bytes, so run numbers do not
            // depend on map order.
            std::stable_sort(list.begin(), list.end(), [](const Run *a, const Run *b) {
                if (a->start != b->start) return a->start < b->start;
                return a->lines.first() < b->lines.first();
            });
            for (size_t k = 0; k < list.size(); ++k) {
                const Run &run = *list[k];
                const QString sub = QStringLiteral("sub-") + subject.at(run.code);
                const QString ses = QStringLiteral("ses-") + sessionLabel(run);
                const QString dir =
                    QDir(root).filePath(sub + QLatin1Char('/') + ses + QStringLiteral("/beh"));
                if (!QDir().mkpath(dir)) {
                    error = QStringLiteral("Cannot create %1.").arg(dir);
                    return false;
                }
                const TaskColumns &tc = columns.at(run.task);
                const QString stem =
                    QStringLiteral("%1/%2_%3_task-%4_run-%5_").arg(dir, sub, ses, tc.label).arg(k + 1);
                QByteArray beh, events;
                writeRun(run, tc, beh, events);
                if (!writeFile(stem + QStringLiteral("beh.tsv"), beh, error) ||
                    !writeFile(stem + QStringLiteral("events.tsv"), events, error))
                    return false;
                result.trialRows += run.lines.size();
                ++result.runs;
            }
        }

        // One pair of sidecars per task at the root describes the columns of every run of that
        // task.
        for (const auto &[task, tc] : columns)
            if (!writeSidecars(root, tc, error)) return false;

        QByteArray participants = "participant_id\tcode\tsite\tprogramme\n";
        for (const QString &code : codes)
            participants += (QStringLiteral("sub-") + subject.at(code) + QLatin1Char('\t') + cell(code) +
                             QLatin1Char('\t') + cell(siteOf[code]) + QLatin1Char('\t') +
                             cell(programme_[code]) + QLatin1Char('\n'))
                                .toUtf8();
        const QJsonObject participantsJson{
            {QStringLiteral("participant_id"),
             QJsonObject{{QStringLiteral("Description"), QStringLiteral("label of the participant code")}}},
            {QStringLiteral("code"),
             QJsonObject{{QStringLiteral("Description"),
                          QStringLiteral("participant code: participant number and site letters")}}},
            {QStringLiteral("site"),
             QJsonObject{{QStringLiteral("Description"), QStringLiteral("site letters")}}},
            {QStringLiteral("programme"),
             QJsonObject{{QStringLiteral("Description"),
                          QStringLiteral("programme number of the registration (n/a: not in the exports)")}}},
        };
        const QJsonObject description{
            {QStringLiteral("Name"), options_.name.isEmpty() ? QStringLiteral("VESK study") : options_.name},
            {QStringLiteral("BIDSVersion"), QStringLiteral("1.9.0")},
            {QStringLiteral("DatasetType"), QStringLiteral("raw")},
            {QStringLiteral("GeneratedBy"),
             QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("VESK")},
                                    {QStringLiteral("Version"), QLatin1String(kProgramVersion)},
                                    {QStringLiteral("Description"),
                                     QStringLiteral("written from the study's exported trial lines")}}}},
        };
        QStringList taskList;
        for (const auto &[task, tc] : columns)
            taskList << QStringLiteral("  task-%1: %2 (%3 columns)").arg(tc.label, task).arg(tc.width);
        const QString readme =
            QStringLiteral(
                "%1\n\n"
                "Behavioural data of a VESK study (computerised cognitive training and assessment),\n"
                "written by VESK %2 from the study's exports: one row per trial, as the task stored it.\n\n"
                "Participants: %3, labelled by their participant code (participant number and site\n"
                "letters; participants.tsv keeps the code as written, the site and the programme).\n"
                "Sessions: ses-<n> is the session of the curriculum hub; a task launched outside a\n"
                "session is in ses-sitting<n>, its sittings numbered by date for that participant.\n"
                "Runs: run-<k> numbers the runs of one task in a session by their start.\n\n"
                "Each run has a beh table (the fields of the task's trial line as named columns) and an\n"
                "events table (onset and duration in seconds from the run's start, trial_type,\n"
                "response_time in seconds, value: the marker code where the line holds it, then the\n"
                "same fields). task-<task>_beh.json and task-<task>_events.json describe every column:\n"
                "meaning, units and Format (integer, number or string). Empty fields read n/a.\n\n"
                "Tasks:\n%4\n")
                .arg(description.value(QStringLiteral("Name")).toString(), QLatin1String(kProgramVersion))
                .arg(codes.size())
                .arg(taskList.join(QLatin1Char('\n')));
        // The chain stops at the first failed write; participants is set only after all four files
        // are written, with the comma expression yielding true.
        return writeFile(QDir(root).filePath(QStringLiteral("participants.tsv")), participants, error) &&
               writeFile(QDir(root).filePath(QStringLiteral("participants.json")), json(participantsJson),
                         error) &&
               writeFile(QDir(root).filePath(QStringLiteral("dataset_description.json")), json(description),
                         error) &&
               writeFile(QDir(root).filePath(QStringLiteral("README")), readme.toUtf8(), error) &&
               (result.participants = int(codes.size()), true);
    }

    // Each beh row holds the line's fields, padded with n/a to the task's width. Each events row
    // puts onset, duration (always n/a), trial_type, response_time and value before that same row.
    void writeRun(const Run &run, const TaskColumns &tc, QByteArray &beh, QByteArray &events) const {
        const TaskLayout &l = *tc.layout;
        QString head = tc.names.empty() ? QString() : tc.names.front();
        for (size_t i = 1; i < tc.names.size(); ++i)
            head += QLatin1Char('\t') + tc.names[i];
        beh += head.toUtf8() + '\n';
        events += QByteArray("onset\tduration\ttrial_type\tresponse_time\tvalue\t") + head.toUtf8() + '\n';
        // Whole seconds of the first line's stamp, or -1 when that field is not a stamp; without a
        // run clock, onsets are measured from it.
        const qint64 start =
            run.lines.isEmpty() ? -1 : stampSeconds(bytesAt(lineFields(run.lines.first()), l.dateField));
        // Carried from line to line: a line whose time cannot be read repeats the onset of the
        // line before, and until a time is read the onset is 0.
        QByteArray onset = "0";
        QByteArray taskCell;
        appendCell(taskCell, run.task.toUtf8());
        std::vector<QByteArrayView> f;
        QByteArray row;
        for (const QByteArray &line : run.lines) {
            splitBytes(line, f);
            row.clear();
            for (int i = 0; i < tc.width; ++i) {
                if (i) row += '\t';
                appendCell(row, bytesAt(f, i));
            }
            if (l.runClockField >= 0) {
                const QString s = msToSeconds(QString::fromLatin1(bytesAt(f, l.runClockField)));
                if (s != kNA) onset = s.toLatin1();
            } else {
                const qint64 t = stampSeconds(bytesAt(f, l.dateField));
                // Stamps differ in whole seconds: a first line at 10:00:00 and a line at 10:00:07
                // give onset 7.
                if (t >= 0 && start >= 0) onset = QByteArray::number(t - start);
            }
            events += onset;
            events += "\tn/a\t";
            if (l.trialTypeField >= 0)
                appendCell(events, bytesAt(f, l.trialTypeField));
            else
                events += taskCell;
            events += '\t';
            // Reaction times go through msToSeconds, so 450 becomes 0.45 and a non-number becomes
            // n/a.
            events += l.rtField >= 0 ? msToSeconds(QString::fromLatin1(bytesAt(f, l.rtField))).toLatin1()
                                     : QByteArray("n/a");
            events += '\t';
            if (l.valueField >= 0)
                appendCell(events, bytesAt(f, l.valueField));
            else
                events += "n/a";
            events += '\t';
            events += row;
            events += '\n';
            beh += row;
            beh += '\n';
        }
    }

    static std::vector<QByteArrayView> lineFields(const QByteArray &line) {
        std::vector<QByteArrayView> f;
        splitBytes(line, f);
        return f;
    }

    // The events sidecar starts as a copy of the beh one, so both describe the row columns alike,
    // and then adds the five leading columns. trial_type takes the format inferred for its source
    // column, or Text when there is none.
    bool writeSidecars(const QString &root, const TaskColumns &tc, QString &error) const {
        QJsonObject beh{{QStringLiteral("TaskName"), tc.task}};
        for (int i = 0; i < tc.width; ++i) {
            const bool named = size_t(i) < tc.layout->columns.size();
            const ColumnInfo *info = named ? &tc.layout->columns[size_t(i)] : nullptr;
            const QString description = info ? QString::fromUtf8(info->description)
                                             : QStringLiteral("field %1 of the trial line").arg(i + 1);
            beh.insert(tc.names[size_t(i)],
                       columnJson(description, info ? info->units : nullptr, tc.formats[size_t(i)]));
        }
        QJsonObject events = beh; // an events sidecar holds column descriptions only
        events.remove(QStringLiteral("TaskName"));
        events.insert(
            QStringLiteral("onset"),
            columnJson(tc.layout->runClockField >= 0
                           ? QStringLiteral("time of the trial from the run's start, by the task's clock")
                           : QStringLiteral("time the trial was stored, from the run's first trial "
                                            "(whole seconds)"),
                       "s", Format::Number));
        events.insert(QStringLiteral("duration"),
                      columnJson(QStringLiteral("not recorded by the task"), "s", Format::Number));
        events.insert(
            QStringLiteral("trial_type"),
            columnJson(tc.layout->trialTypeField >= 0 ? QStringLiteral("the trial's type (column %1)")
                                                            .arg(tc.names[size_t(tc.layout->trialTypeField)])
                                                      : QStringLiteral("the task's name"),
                       nullptr,
                       tc.layout->trialTypeField >= 0 ? tc.formats[size_t(tc.layout->trialTypeField)]
                                                      : Format::Text));
        events.insert(QStringLiteral("response_time"),
                      columnJson(QStringLiteral("reaction time"), "s", Format::Number));
        events.insert(
            QStringLiteral("value"),
            columnJson(QStringLiteral("marker code sent with the trial (n/a: not in the trial line)"),
                       nullptr, Format::Integer));
        const QString stem = QDir(root).filePath(QStringLiteral("task-") + tc.label);
        return writeFile(stem + QStringLiteral("_beh.json"), json(beh), error) &&
               writeFile(stem + QStringLiteral("_events.json"), json(events), error);
    }

    DatasetOptions options_;
    DatasetResult counts_;
    std::map<QString, Run> runs_;
    std::map<QString, QString> programme_; // by participant code
};

} // namespace

// Keeps only ASCII letters and digits: 12-AB becomes 12AB, and a text with neither becomes x.
QString bidsLabel(const QString &text) {
    QString out;
    for (QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    return out.isEmpty() ? QStringLiteral("x") : out;
}

// A read failure returns only the error, without line counts; otherwise write's result comes back
// with the counts included.
DatasetResult writeBidsDataset(const QStringList &files, const DatasetOptions &options) {
    DatasetBuilder builder(options);
    DatasetResult result;
    if (!builder.read(files, result.error)) return result;
    return builder.write();
}

} // namespace vesk::analysis::bids

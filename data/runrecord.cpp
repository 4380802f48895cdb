/*
 * Stores one task run in the assess table. begin inserts the run's row. addTrials then writes
 * trial lines to a journal table keyed by run and trial number, beside an optional resume record
 * that holds the trial count and either a state or a reason why there is none. foldTrialJournal
 * appends journal lines to the row's faces column and deletes them; faces, finish, abandon and
 * resume all fold first. finish stamps edate and drops the resume record, while findUnfinishedRun
 * and resume let a later session continue a run left without edate.
 */
#include "data/runrecord.h"

#include "app/session.h"
#include "data/database.h"
#include "data/studytables.h"

namespace vesk::db {
namespace {
// Trimmed text becomes a number or a null value: " 42 " gives 42, while "" or "4x" give null. Such
// a column is then stored as NULL and still matches a NULL through the IS comparisons in
// findUnfinishedRun.
QVariant numberOrNull(const QString &text, bool integer) {
    bool ok = false;
    if (integer) {
        const qint64 n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    const double d = text.trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}
} // namespace

RunContext RunContext::current() {
    RunContext c;
    const Session &s = vesk::session();
    c.sid = numberOrNull(s.sid, true);
    c.sida = s.sida;
    c.veskver = numberOrNull(s.version, false);
    c.session = s.session;
    return c;
}

// A null argument falls back to the study's assess dataset, or to nullptr when there is no study;
// begin reports that case.
RunRecord::RunRecord(Dataset *assess)
    : assess_(assess ? assess : (study() ? &study()->assess() : nullptr)), alive_(assess_) {}

RunRecord::~RunRecord() = default;

bool RunRecord::begin(const RunContext &context) {
    if (!assess_) {
        reportError(QStringLiteral("The study database is not available: the run cannot be stored."));
        return false;
    }
    rowId_ = 0;
    trials_ = 0;
    finished_ = false;
    notResumable_.clear();
    // Remembered so finish and abandon close the table only when this run opened it.
    openedTable_ = !assess_->isOpen();
    if (!assess_->open()) return false;
    if (!assess_->insert()) return false;
    assess_->fieldByName(QStringLiteral("sid")).setValue(context.sid);
    assess_->fieldByName(QStringLiteral("sida")).setString(context.sida);
    assess_->fieldByName(QStringLiteral("session")).setInteger(context.session);
    assess_->fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    assess_->fieldByName(QStringLiteral("veskver")).setValue(context.veskver);
    if (!assess_->post()) {
        assess_->cancel();
        return false;
    }
    // rowId_ stays 0 when the insert or post fails, since it was reset above.
    rowId_ = assess_->rowId();
    return true;
}

// Any pending edit is discarded before moving, then the row is refreshed so its fields read back
// what is stored.
bool RunRecord::onRowAnyState() {
    if (assess_->isEditing()) assess_->cancel();
    if (!assess_->open()) return false;
    if (!assess_->gotoRowId(rowId_)) return false;
    return assess_->refresh(); // the row as stored, journal folded in, shown to bound controls
}

bool RunRecord::onRow() {
    if (!running()) return false;
    // Fast path: already on the run's row with no pending edit, so no navigation is needed.
    if (assess_->isOpen() && assess_->rowId() == rowId_ && !assess_->isEditing()) return true;
    if (!assess_->open()) return false;
    return assess_->gotoRowId(rowId_);
}

namespace {
bool ensureResumeTable(Database &db) {
    // The flag on the Database object makes the CREATE run only once per connection object.
    if (db.property("vesk_resume_table").toBool()) return true;
    const bool ok =
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (run INTEGER PRIMARY KEY, name TEXT "
                               "NOT NULL, trials INTEGER NOT NULL, state BLOB, reason TEXT)")
                    .arg(QLatin1String(kResumeTable)));
    if (ok) db.setProperty("vesk_resume_table", true);
    return ok;
}

bool ensureJournal(Database &db) {
    if (db.property("vesk_trial_journal").toBool()) return ensureResumeTable(db);
    const bool ok =
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (run INTEGER NOT NULL, n INTEGER NOT "
                               "NULL, line TEXT NOT NULL, state BLOB, PRIMARY KEY (run, n))")
                    .arg(QLatin1String(kTrialJournal)));
    if (ok) db.setProperty("vesk_trial_journal", true);
    return ok && ensureResumeTable(db);
}
} // namespace

// A run qualifies only if it has the same participant, session and definition, has no edate yet,
// and has trials either folded into faces or waiting in the journal; the newest qualifying run
// wins. When the resume table was never created, nothing is searched.
std::optional<UnfinishedRun> findUnfinishedRun(Database &db, const RunContext &context,
                                               const QString &definition) {
    if (!db.isConnected() || !db.tableExists(QLatin1String(kResumeTable))) return std::nullopt;
    if (!ensureJournal(db)) return std::nullopt;
    Statement q(db,
                QStringLiteral("SELECT r.run, r.trials, r.state, r.reason FROM %1 r JOIN assess a ON "
                               "a.rowid = r.run WHERE r.name = ?1 AND a.sid IS ?2 AND a.sida IS ?3 AND "
                               "a.session IS ?4 AND coalesce(a.edate, '') = '' AND (coalesce(a.faces, '') "
                               "<> '' OR EXISTS (SELECT 1 FROM %2 t WHERE t.run = r.run)) "
                               "ORDER BY r.run DESC LIMIT 1")
                    .arg(QLatin1String(kResumeTable), QLatin1String(kTrialJournal)));
    q.bind(1, definition).bind(2, context.sid).bind(3, context.sida).bind(4, context.session);
    if (!q.next()) return std::nullopt;
    UnfinishedRun u;
    u.run = q.value(0).toLongLong();
    u.trials = q.value(1).toInt();
    u.state = q.value(2).toByteArray();
    u.reason = q.value(3).toString();
    return u;
}

bool dropResumeRecord(Database &db, qint64 run) {
    if (!db.isConnected() || !db.tableExists(QLatin1String(kResumeTable))) return true;
    Statement d(db, QStringLiteral("DELETE FROM %1 WHERE run = ?1").arg(QLatin1String(kResumeTable)));
    return d.bind(1, run).run();
}

// A run of 0 folds every run. Rows come ordered by run and n, so consecutive rows of one run
// gather into one text: journal rows (7,1,"a") and (7,2,"b") append "a\r\nb\r\n" to faces of row
// 7. A read error stops before any write. The updates and deletes share one transaction, so lines
// are never both appended and kept, nor deleted without being appended.
bool foldTrialJournal(Database &db, qint64 run) {
    if (!db.isConnected() || !db.tableExists(QLatin1String(kTrialJournal))) return true;
    std::vector<std::pair<qint64, QString>> folded; // run, lines to append
    {
        Statement q(db, run ? QStringLiteral("SELECT run, line FROM %1 WHERE run = ?1 ORDER BY run, n")
                                  .arg(QLatin1String(kTrialJournal))
                            : QStringLiteral("SELECT run, line FROM %1 ORDER BY run, n")
                                  .arg(QLatin1String(kTrialJournal)));
        if (run) q.bind(1, run);
        while (q.next()) {
            const qint64 r = q.value(0).toLongLong();
            if (folded.empty() || folded.back().first != r) folded.emplace_back(r, QString());
            folded.back().second += q.value(1).toString() + QStringLiteral("\r\n");
        }
        if (!q.error().isEmpty()) return false;
    }
    if (folded.empty()) return true;
    if (!db.beginTransaction()) return false;
    bool ok = true;
    for (const auto &[r, text] : folded) {
        Statement u(db,
                    QStringLiteral("UPDATE assess SET faces = coalesce(faces, '') || ?1 WHERE rowid = ?2"));
        ok = ok && u.bind(1, text).bind(2, r).run();
        Statement d(db, QStringLiteral("DELETE FROM %1 WHERE run = ?1").arg(QLatin1String(kTrialJournal)));
        ok = ok && d.bind(1, r).run();
        passStoreBoundary("journal-folding"); // inside the transaction
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) return false;
    db.touch(QStringLiteral("assess"));
    return true;
}

bool RunRecord::addTrial(const QString &line, const QByteArray &resumeState) {
    return addTrials(QStringList{line}, resumeState);
}

// Keeps one row per run, replaced on each call with the current trials_. A null state or an empty
// reason is stored as NULL.
bool RunRecord::storeResume(Database &db, const QByteArray &state, const QString &reason) {
    Statement up(db, QStringLiteral("INSERT OR REPLACE INTO %1 (run, name, trials, state, reason) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5)")
                         .arg(QLatin1String(kResumeTable)));
    up.bind(1, rowId_).bind(2, definition_).bind(3, trials_);
    up.bind(4, state.isNull() ? QVariant() : QVariant(state));
    up.bind(5, reason.isEmpty() ? QVariant() : QVariant(reason));
    if (up.run()) return true;
    reportError(QStringLiteral("The run's resume record could not be stored: %1").arg(up.error()));
    return false;
}

bool RunRecord::addTrials(const QStringList &lines, const QByteArray &resumeState) {
    if (!running() || !assess_->database()) return false;
    Database &db = *assess_->database();
    if (!ensureJournal(db)) return false;
    // Nothing to store, though the tables have still been created above.
    if (lines.isEmpty() && resumeState.isNull()) return true;
    // The lines and the state the task goes on from are stored together or not at all.
    const bool several = lines.size() > 1 || !resumeState.isNull() || !notResumable_.isEmpty();
    if (several && !db.beginTransaction()) return false;
    // Numbering continues from trials_: with 3 trials stored, two new lines get n 4 and 5, and
    // trials_ becomes 5.
    int n = trials_;
    for (const QString &line : lines) {
        QString clean = line;
        // Line breaks become spaces because faces separates trials by \r\n.
        clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Statement ins(db, QStringLiteral("INSERT INTO %1 (run, n, line, state) VALUES (?1, ?2, ?3, NULL)")
                              .arg(QLatin1String(kTrialJournal)));
        ins.bind(1, rowId_).bind(2, ++n).bind(3, clean);
        if (!ins.run()) {
            if (several) db.rollback();
            reportError(QStringLiteral("A trial could not be stored: %1").arg(ins.error()));
            return false;
        }
    }
    // trials_ is set before storeResume, which writes it, and is put back if storing fails. A
    // record implies several, so the rollback below always ends an open transaction.
    const int before = trials_;
    trials_ = n;
    // The record counts the trials, whether it holds a state or why there is none.
    const bool record = !resumeState.isNull() || !notResumable_.isEmpty();
    if (record && !storeResume(db, resumeState, notResumable_)) {
        trials_ = before;
        db.rollback();
        return false;
    }
    if (several && !db.commit()) {
        trials_ = before;
        db.rollback();
        return false;
    }
    return true;
}

bool RunRecord::markNotResumable(const QString &reason) {
    if (!running() || !assess_->database()) return false;
    Database &db = *assess_->database();
    // Kept so later addTrials calls keep writing the record with no state and this reason.
    notResumable_ = reason;
    return ensureJournal(db) && storeResume(db, {}, reason);
}

QString RunRecord::faces() {
    if (!rowId_ || !alive_ || !assess_->database()) return {};
    // Folding first makes the returned text include trials still in the journal; a failed fold is
    // not reported here.
    foldTrialJournal(*assess_->database(), rowId_);
    if (!onRowAnyState()) return {};
    return assess_->fieldByName(QStringLiteral("faces")).asString();
}

bool RunRecord::resume(qint64 rowId, const QString &marker, int keep) {
    if (!assess_ || !alive_ || !assess_->database()) return false;
    Database &db = *assess_->database();
    openedTable_ = !assess_->isOpen();
    if (!foldTrialJournal(db, rowId)) return false;
    if (assess_->isEditing()) assess_->cancel();
    if (!assess_->open() || !assess_->gotoRowId(rowId) || !assess_->refresh()) return false;
    if (!assess_->fieldByName(QStringLiteral("edate")).asString().isEmpty()) return false; // it ended
    rowId_ = rowId;
    notResumable_.clear();
    // Empty parts are skipped, so the trailing \r\n does not count as a trial.
    QStringList lines = assess_->fieldByName(QStringLiteral("faces"))
                            .asString()
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A negative keep leaves all lines. Otherwise lines past keep are cut: with 10 stored lines
    // and keep 6, faces keeps the first 6 and the next journal trial gets n 7. keep 0 stores a
    // null faces.
    if (keep >= 0 && lines.size() > keep) {
        lines = lines.mid(0, keep);
        assess_->edit();
        assess_->fieldByName(QStringLiteral("faces"))
            .setValue(lines.isEmpty() ? QString()
                                      : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (!assess_->post()) return false;
    }
    trials_ = static_cast<int>(lines.size());
    finished_ = false;
    // A non-empty marker is journalled as the next trial line.
    return marker.isEmpty() || addTrials(QStringList{marker});
}

// Folds the journal and closes the table but sets no edate and keeps the resume record, so
// findUnfinishedRun can still offer the run later.
bool RunRecord::abandon() {
    if (!running()) return false;
    const bool ok = foldTrialJournal(*assess_->database(), rowId_);
    finished_ = true;
    if (openedTable_) assess_->close();
    return ok;
}

bool RunRecord::setField(const QString &column, const QVariant &value) {
    if (!onRow()) return false;
    assess_->fieldByName(column).setValue(value);
    return assess_->post();
}

bool RunRecord::finish() {
    if (!running()) return false;
    // Folding before edate is set makes faces complete by the time the run is marked ended.
    if (!foldTrialJournal(*assess_->database(), rowId_)) return false;
    passStoreBoundary("journal-folded");
    if (!onRowAnyState()) return false;
    assess_->fieldByName(QStringLiteral("edate")).setDateTime(QDateTime::currentDateTime());
    const bool ok = assess_->post();
    if (ok) passStoreBoundary("run-ended");
    if (ok) dropResumeRecord(*assess_->database(), rowId_); // an ended run is not continued
    finished_ = true;
    if (openedTable_) assess_->close();
    return ok;
}

} // namespace vesk::db

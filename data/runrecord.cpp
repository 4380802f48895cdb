#include "data/runrecord.h"

#include "app/session.h"
#include "data/database.h"
#include "data/studytables.h"

namespace vesk::db {
namespace {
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
    rowId_ = assess_->rowId();
    return true;
}

bool RunRecord::onRowAnyState() {
    if (assess_->isEditing()) assess_->cancel();
    if (!assess_->open()) return false;
    if (!assess_->gotoRowId(rowId_)) return false;
    return assess_->refresh(); // the row as stored, journal folded in, shown to bound controls
}

bool RunRecord::onRow() {
    if (!running()) return false;
    if (assess_->isOpen() && assess_->rowId() == rowId_ && !assess_->isEditing()) return true;
    if (!assess_->open()) return false;
    return assess_->gotoRowId(rowId_);
}

namespace {
bool ensureJournal(Database &db) {
    if (db.property("vesk_trial_journal").toBool()) return true;
    const bool ok =
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (run INTEGER NOT NULL, n INTEGER NOT "
                               "NULL, line TEXT NOT NULL, state BLOB, PRIMARY KEY (run, n))")
                    .arg(QLatin1String(kTrialJournal)));
    if (ok) db.setProperty("vesk_trial_journal", true);
    return ok;
}
} // namespace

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
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) return false;
    db.touch(QStringLiteral("assess"));
    return true;
}

ResumePoint lastResumeState(Database &db, qint64 run) {
    ResumePoint p;
    p.run = run;
    if (!db.isConnected() || !db.tableExists(QLatin1String(kTrialJournal))) return p;
    Statement q(db, QStringLiteral("SELECT n, state FROM %1 WHERE run = ?1 ORDER BY n DESC LIMIT 1")
                        .arg(QLatin1String(kTrialJournal)));
    q.bind(1, run);
    if (q.next()) {
        p.trials = q.value(0).toInt();
        p.state = q.value(1).toByteArray();
    }
    return p;
}

bool RunRecord::addTrial(const QString &line, const QByteArray &resumeState) {
    if (!running() || !assess_->database()) return false;
    Database &db = *assess_->database();
    if (!ensureJournal(db)) return false;
    QString clean = line;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Statement ins(db, QStringLiteral("INSERT INTO %1 (run, n, line, state) VALUES (?1, ?2, ?3, ?4)")
                          .arg(QLatin1String(kTrialJournal)));
    ins.bind(1, rowId_).bind(2, trials_ + 1).bind(3, clean);
    ins.bind(4, resumeState.isNull() ? QVariant() : QVariant(resumeState));
    if (!ins.run()) {
        reportError(QStringLiteral("A trial could not be stored: %1").arg(ins.error()));
        return false;
    }
    ++trials_;
    return true;
}

QString RunRecord::faces() {
    if (!rowId_ || !alive_ || !assess_->database()) return {};
    foldTrialJournal(*assess_->database(), rowId_);
    if (!onRowAnyState()) return {};
    return assess_->fieldByName(QStringLiteral("faces")).asString();
}

bool RunRecord::resume(qint64 rowId, int trialsPlayed) {
    if (!assess_) return false;
    openedTable_ = !assess_->isOpen();
    if (!assess_->open() || !assess_->gotoRowId(rowId)) return false;
    rowId_ = rowId;
    trials_ = trialsPlayed;
    finished_ = false;
    return true;
}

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
    if (!foldTrialJournal(*assess_->database(), rowId_)) return false;
    if (!onRowAnyState()) return false;
    assess_->fieldByName(QStringLiteral("edate")).setDateTime(QDateTime::currentDateTime());
    const bool ok = assess_->post();
    finished_ = true;
    if (openedTable_) assess_->close();
    return ok;
}

} // namespace vesk::db

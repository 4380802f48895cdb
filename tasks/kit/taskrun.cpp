/*
 * Keeps one run record. begin and resume both go through startRecord, which opens a RunRecord,
 * starts the marker port and raises the process priority. Each trial line is stored at once until
 * the first checkpoint finds the task resumable. From then on, lines wait in pending_ and are
 * stored with the packed task state at each checkpoint. finish and abandon store what is pending
 * and close the record. A resumed run keeps its stored state in restore_, and the first checkpoint
 * unpacks it into the task instead of storing anything. Each writing call first tests running().
 */
#include "tasks/kit/taskrun.h"

#include "app/priority.h"
#include "data/database.h"
#include "data/studytables.h"
#include "tasks/kit/trialline.h"

namespace vesk::kit {

TaskRun::TaskRun(db::Dataset *assess) : assess_(assess) {}

TaskRun::~TaskRun() {
    // Abandoning in the destructor stores any pending lines of a run that was never closed.
    abandon();
}

bool TaskRun::startRecord(int eeg, const db::RunContext &context, qint64 resumeRow, const QString &marker,
                          int keep) {
    // Any open run is abandoned and all per-run state reset first, so one TaskRun can hold one run
    // after another.
    abandon();
    lines_.clear();
    pending_.clear();
    deferring_ = declared_ = false;
    restore_.clear();
    resumedFrom_ = 0;
    resumeProblem_.clear();
    context_ = context;
    auto record = std::make_unique<db::RunRecord>(assess_);
    record->setDefinitionName(definition_);
    // A resumeRow of 0 starts a new record. On failure, the marker port is not started and the
    // priority is not raised.
    if (!(resumeRow ? record->resume(resumeRow, marker, keep) : record->begin(context))) return false;
    record_ = std::move(record);
    markers_ = markers::TaskMarkers(eeg);
    markers_.start();
    raiseToRealtimePriority();
    return true;
}

bool TaskRun::begin(int eeg, const db::RunContext &context) {
    return startRecord(eeg, context, 0, {});
}

db::Database *TaskRun::database() const {
    // Without a dataset given at construction, the study's assess dataset is used. The result is
    // null when no study is open.
    db::Dataset *assess = assess_ ? assess_ : (db::study() ? &db::study()->assess() : nullptr);
    return assess ? assess->database() : nullptr;
}

void TaskRun::setDefinition(const QString &name, const QByteArray &fingerprint) {
    definition_ = name;
    fingerprint_ = fingerprint;
}

std::optional<db::UnfinishedRun> TaskRun::unfinished(const db::RunContext &context) const {
    db::Database *db = database();
    // Without a definition name there is nothing to find the run by.
    if (definition_.isEmpty() || !db) return std::nullopt;
    return db::findUnfinishedRun(*db, context, definition_);
}

QString TaskRun::whyNotContinued(const db::UnfinishedRun &run) const {
    // The reasons are tested in order: no stored state (the stored reason, or a default text), a
    // state that cannot be unpacked, then a changed name or fingerprint. Empty means the run can
    // go on.
    if (run.state.isEmpty())
        return run.reason.isEmpty() ? QStringLiteral("the task keeps no state to continue from") : run.reason;
    const std::optional<ResumeRecord> r = unpackState(run.state);
    if (!r) return QStringLiteral("its saved state is damaged");
    if (r->definition != definition_ || r->fingerprint != fingerprint_)
        return QStringLiteral("the definition was changed since");
    return {};
}

bool TaskRun::resume(const db::UnfinishedRun &run, int eeg, const db::RunContext &context) {
    if (!whyNotContinued(run).isEmpty()) return false;
    // The line that tells the analysis where and when the run went on.
    const Stamp st = Stamp::from(context);
    const QString marker =
        QStringList{QStringLiteral("resumed"),   st.sid,     st.sida, st.session, nowText(), st.version,
                    QString::number(run.trials), definition_}
            .join(QLatin1Char(','));
    if (!startRecord(eeg, context, run.run, marker, run.trials)) return false;
    // The hub's memo shows the whole run: the lines stored before, then the marker.
    lines_ = record_->faces().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    restore_ = run.state;
    resumedFrom_ = run.run;
    return true;
}

void TaskRun::giveUp(const db::UnfinishedRun &run) {
    // Nothing happens when no database can be reached.
    if (db::Database *db = database()) db::dropResumeRecord(*db, run.run);
}

bool TaskRun::trial(const QString &line) {
    if (!running()) return false;
    // lines_ keeps every line for the memo, while the database gets it now or at the next
    // checkpoint.
    lines_ << line;
    if (deferring_) {
        pending_ << line;
        db::passStoreBoundary("trial-line");
        // A deferred line counts as accepted although it is stored only with the next state.
        return true;
    }
    const bool stored = record_->addTrial(line);
    db::passStoreBoundary("trial-line");
    return stored;
}

bool TaskRun::storePending(const QByteArray &state) {
    // finish and abandon pass a null state, so with nothing pending there is nothing to store and
    // the call succeeds.
    if (pending_.isEmpty() && state.isNull()) return true;
    const bool ok = record_->addTrials(pending_, state);
    // Pending lines are cleared even when storing fails, so they are never stored twice.
    pending_.clear();
    return ok;
}

bool TaskRun::checkpoint(Resumable &task) {
    if (!running()) return false;
    if (!restore_.isEmpty()) {
        const std::optional<ResumeRecord> r = unpackState(std::exchange(restore_, QByteArray()));
        // Deferring is switched on even when restoring fails, so later checkpoints still store
        // state.
        declared_ = deferring_ = true;
        if (r && restoreState(task, *r)) return true;
        resumeProblem_ = QStringLiteral("The saved state of the interrupted run could not be read back: the "
                                        "task goes on from its first trial.");
        return false;
    }
    if (!declared_) {
        declared_ = true;
        // The task is asked before the name test, and a run without a definition name stores each
        // line at once for good.
        const QString why = task.cannotResume();
        if (definition_.isEmpty()) return false; // no definition to find the run by
        if (!why.isEmpty()) {
            record_->markNotResumable(why);
            return false;
        }
        deferring_ = true;
    }
    // On a fresh run this always returns false, whether or not it stored anything.
    if (!deferring_ || pending_.isEmpty()) return false;
    storePending(packState(task, definition_, fingerprint_));
    return false;
}

bool TaskRun::setField(const QString &column, const QVariant &value) {
    return running() && record_->setField(column, value);
}

bool TaskRun::finish() {
    if (!running()) return false;
    // Lines still pending since the last checkpoint are stored without a state before the record
    // is closed.
    storePending({});
    db::passStoreBoundary("run-lines-stored");
    return record_->finish();
}

void TaskRun::abandon() {
    if (!running()) return;
    storePending({}); // the lines of a trial in progress stay; the state stored last is the one to go on from
    record_->abandon();
}

} // namespace vesk::kit

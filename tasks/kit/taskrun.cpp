#include "tasks/kit/taskrun.h"

#include "app/priority.h"
#include "data/database.h"

namespace vesk::kit {

TaskRun::TaskRun(db::Dataset *assess) : assess_(assess) {}

TaskRun::~TaskRun() {
    abandon();
}

bool TaskRun::begin(int eeg, const db::RunContext &context) {
    abandon();
    lines_.clear();
    context_ = context;
    auto record = std::make_unique<db::RunRecord>(assess_);
    if (!record->begin(context)) return false;
    record_ = std::move(record);
    markers_ = markers::TaskMarkers(eeg);
    markers_.start();
    raiseToRealtimePriority();
    return true;
}

bool TaskRun::trial(const QString &line, const QByteArray &resumeState) {
    if (!running()) return false;
    lines_ << line;
    return record_->addTrial(line, resumeState);
}

bool TaskRun::setField(const QString &column, const QVariant &value) {
    return running() && record_->setField(column, value);
}

bool TaskRun::finish() {
    return running() && record_->finish();
}

void TaskRun::abandon() {
    if (running()) record_->abandon();
}

} // namespace vesk::kit

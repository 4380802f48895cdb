/*
 * Turns a run's context into the text fields that trial lines are stamped with, and gives the
 * current time as database date text.
 */
#include "tasks/kit/trialline.h"

#include "data/database.h"
#include "data/runrecord.h"

#include <QDateTime>

namespace vesk::kit {

Stamp Stamp::from(const db::RunContext &c) {
    // A null sid or veskver becomes an empty string; the session number becomes its decimal text.
    return {c.sid.isNull() ? QString() : c.sid.toString(), c.sida, QString::number(c.session),
            c.veskver.isNull() ? QString() : c.veskver.toString()};
}

Stamp Stamp::current() {
    return from(db::RunContext::current());
}

QString nowText() {
    return db::dateTimeText(QDateTime::currentDateTime());
}

} // namespace vesk::kit

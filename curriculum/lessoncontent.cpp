#include "curriculum/lessoncontent.h"

#include "data/dataset.h"
#include "data/studytables.h"

namespace vesk::lessonrow {

int contentSid(int s, int program, bool lessonScreen) {
    const auto in = [s](int from, int to) { return s >= from && s <= to; };
    if (in(1, 9) || in(11, 19) || in(21, 29) || in(91, 99) || (lessonScreen && in(51, 59))) return s;
    return program * 10;
}

bool openContent(db::Dataset &vesk, int cusession, int program, bool lessonScreen) {
    if (!db::study() || !db::study()->mainDatabase().isConnected()) return false;
    if (!vesk.isOpen()) {
        vesk.setDatabase(&db::study()->mainDatabase());
        vesk.setTableName(QStringLiteral("VESK"));
        if (!vesk.open()) return false;
    }
    const int sid = contentSid(cusession, program, lessonScreen);
    if (vesk.locate(QStringLiteral("sid"), sid)) return true;
    return sid != program * 10 && vesk.locate(QStringLiteral("sid"), program * 10);
}

} // namespace vesk::lessonrow

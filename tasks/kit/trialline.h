#pragma once
// What trial lines are stamped with: who, which session and which version, as
// text, and the date and time in the fixed format "dd/mm/yyyy hh:nn:ss".
#include <QString>

namespace vesk::db {
struct RunContext;
}

namespace vesk::kit {

struct Stamp {
    QString sid, sida, session, version;
    static Stamp from(const db::RunContext &context);
    // The signed-in participant and the hub's session now.
    static Stamp current();
};

QString nowText();

} // namespace vesk::kit

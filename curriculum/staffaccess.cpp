/*
 * Looks up staff passwords in the settings, each falling back to its built-in default, and
 * compares typed text against them with a comparison whose time does not depend on where the bytes
 * differ.
 */
#include "curriculum/staffaccess.h"

#include "app/settings.h"

#include <sodium.h>

namespace vesk::staff {

QString reportPassword() {
    return settingText(QLatin1String(kReportPasswordKey), QLatin1String(kDefaultReportPassword));
}

// The word and the two numbers are joined with no separator, so a Sunday in March gives the tab
// word followed by "73".
QString revealTabsPassword(const QDate &day) {
    return settingText(QLatin1String(kTabWordKey), QLatin1String(kDefaultTabWord)) +
           QString::number(day.dayOfWeek()) + QString::number(day.month());
}

StaffForm staffFormFor(const QString &typed) {
    struct Entry {
        const char *key, *defaultValue;
        StaffForm form;
    };
    static const Entry entries[] = {
        {kAnalysisPasswordKey, kDefaultAnalysisPassword, StaffForm::Analysis},
        {kAssessmentPasswordKey, kDefaultAssessmentPassword, StaffForm::Assessment},
        {kDatabaseFormPasswordKey, kDefaultDatabaseFormPassword, StaffForm::Database},
        {kMarkerPasswordKey, kDefaultMarkerPassword, StaffForm::Markers},
    };
    // Entries are tried in table order and the first match wins, so if two settings hold the same
    // text the earlier form is returned.
    for (const Entry &e : entries)
        if (sameSecret(typed, settingText(QLatin1String(e.key), QLatin1String(e.defaultValue))))
            return e.form;
    return StaffForm::None;
}

bool sameSecret(const QString &typed, const QString &secret) {
    // sodium_init must succeed before sodium_memcmp is used; if it fails, nothing matches.
    if (secret.isEmpty() || sodium_init() < 0) return false;
    const QByteArray a = typed.toUtf8(), b = secret.toUtf8();
    // Different UTF-8 lengths are rejected before the byte compare, which needs equal sizes.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace vesk::staff

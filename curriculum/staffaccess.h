#pragma once
// Staff passwords of the staff-access dialog, kept in the settings file
// ("vesk.ini") with the defaults below; nothing here logs or shows them.
#include <QDate>
#include <QString>

namespace vesk::staff {

inline constexpr const char *kReportPasswordKey = "staff/reportPassword";
inline constexpr const char *kDefaultReportPassword = "quillpond";
inline constexpr const char *kAnalysisPasswordKey = "staff/analysisPassword";
inline constexpr const char *kDefaultAnalysisPassword = "saltmarsh";
inline constexpr const char *kAssessmentPasswordKey = "staff/assessmentPassword";
inline constexpr const char *kDefaultAssessmentPassword = "fernglade";
inline constexpr const char *kDatabaseFormPasswordKey = "staff/databaseFormPassword";
inline constexpr const char *kDefaultDatabaseFormPassword = "tidewrack";
inline constexpr const char *kMarkerPasswordKey = "staff/markerPassword";
inline constexpr const char *kDefaultMarkerPassword = "cobblestone";
// Six lower-case letters; the hidden-tab password appends the day and month to it.
inline constexpr const char *kTabWordKey = "staff/tabWord";
inline constexpr const char *kDefaultTabWord = "meadow";

// The password of the report and experimenter-only pages (the hub's pvalue for
// whatodo 1 and 2).
QString reportPassword();
// The password that reveals the hidden hub tabs on day (whatodo 3): the tab word,
// the ISO day of the week (Monday 1) and the month number, e.g. "meadow712".
QString revealTabsPassword(const QDate &day);

// The form a fixed staff password opens.
enum class StaffForm { None, Analysis, Assessment, Database, Markers };
StaffForm staffFormFor(const QString &typed);

// Equal secrets, compared in time independent of where they differ. An empty
// secret never matches, so a blanked setting cannot open anything.
bool sameSecret(const QString &typed, const QString &secret);

} // namespace vesk::staff

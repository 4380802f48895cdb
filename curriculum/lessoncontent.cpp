/*
 * Chooses and reaches the "VESK" content row for a session, and holds the fixed list of condition
 * launches used by the lesson screen. contentSid maps a session number either to itself or to the
 * programme's row. openContent binds a dataset to the study's main database, opens it only when it
 * is closed, and locates the chosen row, falling back to the programme row. conditionLaunches
 * returns one static list, built on the first call.
 */
#include "curriculum/lessoncontent.h"

#include "data/dataset.h"
#include "data/studytables.h"

namespace vesk::lessonrow {

int contentSid(int s, int program, bool lessonScreen) {
    // Both bounds are inclusive. With programme 3: s=15 gives 15, s=35 gives 30, and s=55 gives 55
    // only when lessonScreen is true (otherwise 30).
    const auto in = [s](int from, int to) { return s >= from && s <= to; };
    if (in(1, 9) || in(11, 19) || in(21, 29) || in(91, 99) || (lessonScreen && in(51, 59))) return s;
    return program * 10;
}

bool openContent(db::Dataset &vesk, int cusession, int program, bool lessonScreen) {
    // With no study or a disconnected main database this returns false before the dataset is
    // touched.
    if (!db::study() || !db::study()->mainDatabase().isConnected()) return false;
    // A dataset that is already open keeps its database and table, and only its row is moved. A
    // fresh one is opened on VESK first.
    if (!vesk.isOpen()) {
        vesk.setDatabase(&db::study()->mainDatabase());
        vesk.setTableName(QStringLiteral("VESK"));
        if (!vesk.open()) return false;
    }
    const int sid = contentSid(cusession, program, lessonScreen);
    if (vesk.locate(QStringLiteral("sid"), sid)) return true;
    // The fallback runs only when the first try was not already the programme row, so a missing
    // programme row is looked up once. For example, session 35 of programme 3 tries 30 a single
    // time.
    return sid != program * 10 && vesk.locate(QStringLiteral("sid"), program * 10);
}

} // namespace vesk::lessonrow

namespace vesk::lessonrow {

// Built once on first call: 46 entries, each pairing a definition with the form instance that runs
// it. Only three form names are shared among all of them.
const std::vector<ConditionLaunch> &conditionLaunches() {
    static const char *const kDotProbe = "DPROBEform";
    static const char *const kInterpretation = "Inttrain";
    static const char *const kApproach = "aatform";
    static const std::vector<ConditionLaunch> list = {
        {"DPTRAIN", kDotProbe},          {"DPTRAINN", kDotProbe},         {"IDEODP", kDotProbe},
        {"TRAINA", kDotProbe},           {"PLACEBOA1", kDotProbe},        {"PLACEBOA2", kDotProbe},
        {"TRAINB", kDotProbe},           {"PLACEBOB1", kDotProbe},        {"PLACEBOB2", kDotProbe},
        {"PLACB1", kDotProbe},           {"INTTRN1", kInterpretation},    {"INTTRN2", kInterpretation},
        {"INTATrain", kInterpretation},  {"INTBTrain", kInterpretation},  {"INTAPlac", kInterpretation},
        {"INTBPlac", kInterpretation},   {"ATTRSPTRNA", kInterpretation}, {"ATTRSPTRNB", kInterpretation},
        {"ATTRSPTSTA", kInterpretation}, {"ATTRSPTSTB", kInterpretation}, {"PDINTTRN1", kInterpretation},
        {"PDINTTRN2", kInterpretation},  {"PDINTPLCA", kInterpretation},  {"PDINTPLCB", kInterpretation},
        {"GINTACTA", kInterpretation},   {"GINTACTB", kInterpretation},   {"GINTPLCA", kInterpretation},
        {"GINTPLCB", kInterpretation},   {"GATTTRA", kDotProbe},          {"GATTPLCA", kDotProbe},
        {"GATTTRB", kDotProbe},          {"GATTPLCB", kDotProbe},         {"IDIOPIC", kDotProbe},
        {"KINTATRN", kInterpretation},   {"KINTAPLC", kInterpretation},   {"KINTBTRN", kInterpretation},
        {"KINTBPLC", kInterpretation},   {"KINTATST", kInterpretation},   {"KINTBTST", kInterpretation},
        {"IDEODP2", kDotProbe},          {"ACAATOCD", kApproach},         {"PLAATOCD", kApproach},
        {"ACA2OCDA", kApproach},         {"PLA2OCDA", kApproach},         {"ACA2OCDB", kApproach},
        {"PLA2OCDB", kApproach}};
    return list;
}

} // namespace vesk::lessonrow

/*
 * Describes each task kind's trial line for the dataset writer. Each layout pairs a kind with the
 * names, descriptions and units of its fields, and marks the positions of the participant, site,
 * session, date, reaction time, run clock and trial type. The layouts are built once, on the first
 * call to layoutOf, into one static list, and lookups return pointers into it. taskNameOf reads a
 * routed line's task name from a fixed position for each kind, or returns a fixed name where a
 * kind holds a single task.
 */
#include "analysis/bidslayouts.h"

namespace vesk::analysis::bids {
namespace {

// The first six fields most tasks begin with.
std::vector<ColumnInfo> commonStart() {
    // Positions 0 to 5 here match the TaskLayout defaults (trialField 0, sidField 1, siteField 2,
    // sessionField 3, dateField 4), so layouts built on this start need not set those fields.
    return {
        {"trial", "trial number in the run"},
        {"sid", "participant number"},
        {"sida", "site letters"},
        {"hub_session", "session of the curriculum hub (-1: launched outside a session)"},
        {"date", "date and time the trial was stored (dd/mm/yyyy hh:mm:ss)"},
        {"version", "program version"},
    };
}

// The 6 common fields, expname and the seven trial-list fields fill positions 0 to 13. The 65
// columns appended below run from 14 to 78, which gives the 79 columns the data definitions page
// states.
TaskLayout attentionGame() {
    TaskLayout l{Kind::Ans, commonStart()};
    std::vector<ColumnInfo> &c = l.columns;
    c.push_back({"expname", "game definition"});
    // The seven list fields share one description, and only their names tell them apart.
    for (const char *name : {"list_1", "list_2", "list_3", "list_4", "list_5", "list_6", "list_7"})
        c.push_back({name, "field of the trial list line played"});
    // The order here is the order on the line, so inserting, removing or moving an entry shifts
    // every later position, including rtField below.
    c.insert(c.end(), {
                          {"response", "1 or 2 (button), 9 none, 91/92 wrong key"},
                          {"level", "game level"},
                          {"inputdev", "input device of the definition"},
                          {"accuracy", "overall accuracy before the trial", "%"},
                          {"points", "points so far"},
                          {"panel_trial", "current-trial panel shown (-1 yes, 0 no)"},
                          {"panel_summary", "summary panel shown (-1 yes, 0 no)"},
                          {"panel_accuracy", "accuracy panel shown (-1 yes, 0 no)"},
                          {"panel_graph", "first graph shown (-1 yes, 0 no)"},
                          {"panel_rtgrid", "reaction-time grid shown (-1 yes, 0 no)"},
                          {"panel_accgrid", "accuracy grid shown (-1 yes, 0 no)"},
                          {"idiographic", "idiographic words in use"},
                          {"ntot", "trials so far over the whole game"},
                          {"rtime", "reaction time", "ms"},
                          {"uninformative_cue", "option flag"},
                          {"option_r", "option flag"},
                          {"train_away", "option flag"},
                          {"use_words", "option flag"},
                          {"train_tpo", "option flag"},
                          {"soa", "stimulus onset asynchrony", "ms"},
                          {"maskd", "definition field MaskD"},
                          {"rlevelchange", "definition field"},
                          {"clevelchange", "definition field"},
                          {"alevelchange", "definition field"},
                          {"mlevelchange", "definition field"},
                          {"respwindow", "definition field", "ms"},
                          {"ttype", "definition field"},
                          {"stmdirection", "definition field"},
                          {"flanker", "flanker mode: 0, 1 or 9"},
                          {"flanker_cf_trials", "congruent flanker trials"},
                          {"layout_override", "layout override (-1 none, 0, 1)"},
                          {"blevelchange", "definition field"},
                          {"doubles", "definition field DoubleS"},
                          {"negbias", "negative bias (-999: not yet computed)", "ms"},
                          {"posbias", "positive bias (-999: not yet computed)", "ms"},
                          {"nubias", "neutral bias (-999: not yet computed)", "ms"},
                          {"totbias", "total bias (-999: not yet computed)", "ms"},
                          {"biasreset", "recalibrations of the bias"},
                          {"overallrt", "overall mean reaction time", "ms"},
                          {"overallsd", "overall reaction-time SD", "ms"},
                          {"overallrt_cf", "mean reaction time, congruent flanker", "ms"},
                          {"overallsd_cf", "reaction-time SD, congruent flanker", "ms"},
                          {"overallrt_if", "mean reaction time, incongruent flanker", "ms"},
                          {"overallsd_if", "reaction-time SD, incongruent flanker", "ms"},
                          {"flanker_if_trials", "incongruent flanker trials"},
                          {"biastype", "bias type index 0-7"},
                          {"negbias_cf", "negative bias, congruent flanker", "ms"},
                          {"posbias_cf", "positive bias, congruent flanker", "ms"},
                          {"nubias_cf", "neutral bias, congruent flanker", "ms"},
                          {"negbias_if", "negative bias, incongruent flanker", "ms"},
                          {"posbias_if", "positive bias, incongruent flanker", "ms"},
                          {"nubias_if", "neutral bias, incongruent flanker", "ms"},
                          {"validtrials", "valid trials so far"},
                          {"outlier_setting", "index of the outlier setting"},
                          {"smoothing_window", "index of the smoothing window"},
                          {"break", "definition field"},
                          {"neginvrt", "condition mean", "ms"},
                          {"nuinvrt", "condition mean", "ms"},
                          {"posvart", "condition mean", "ms"},
                          {"nuvart", "condition mean", "ms"},
                          {"posinvrt", "condition mean", "ms"},
                          {"negvart", "condition mean", "ms"},
                          {"greenrt", "condition mean", "ms"},
                          {"redrt", "condition mean", "ms"},
                          {"colorbias", "colour bias", "ms"},
                      });
    // Response sits at 14, so rtime, the fourteenth appended entry, lands at 14 + 13 = 27, which
    // is column 28 when counting from 1. The other position fields keep their defaults, which the
    // common start already satisfies.
    l.rtField = 27;
    return l;
}

// One layout serves the four dot-probe kinds because they write the same 20-field line; only the
// kind differs.
TaskLayout dotProbe(Kind kind) {
    // Unlike commonStart, ord sits at position 1, which pushes participant, site, session and date
    // one place right of the defaults.
    TaskLayout l{kind,
                 {
                     {"num", "trial number in the run"},
                     {"ord", "line of the trial list"},
                     {"sid", "participant number"},
                     {"sida", "site letters"},
                     {"hub_session", "session of the curriculum hub (-1: launched outside a session)"},
                     {"date", "date and time the trial was stored (dd/mm/yyyy hh:mm:ss)"},
                     {"version", "program version"},
                     {"ftype", "trial type: 2 neutral pair, 3 threat above, 4 threat below"},
                     {"pic1", "top (left) stimulus"},
                     {"pic2", "bottom (right) stimulus"},
                     {"foe", "probe identity: 1 F, else E"},
                     {"top", "probe place: 1 top (left)"},
                     {"resp", "response: 1 left (E), 2 right (F), 0 other, 9 none"},
                     {"soa", "stimulus onset asynchrony", "ms"},
                     {"rtime", "reaction time", "ms"},
                     {"study", "task name"},
                     {"tottime", "time since the run began", "ms"},
                     {"tmslevel", "TMS level"},
                     {"framewidth", "frame width"},
                     {"lefttime", "time since the previous trial", "ms"},
                 }};
    // Each of these is moved one place from its default to follow the inserted ord field.
    l.sidField = 2;
    l.siteField = 3;
    l.sessionField = 4;
    l.dateField = 5;
    // rtime is at 14, tottime at 16 and ftype at 7. valueField stays -1 because this line carries
    // no marker code.
    l.rtField = 14;
    l.runClockField = 16;
    l.trialTypeField = 7;
    return l;
}

// These kinds are described only by their six common fields, so every later field is named by its
// position. Reaction time, run clock and trial type stay unmarked at -1.
TaskLayout common(Kind kind) {
    return TaskLayout{kind, commonStart()};
}

} // namespace

const TaskLayout *layoutOf(Kind kind) {
    // Built once, on the first call, by an immediately invoked lambda. The vector is never changed
    // afterwards, so the pointers handed out stay valid until the program ends.
    static const std::vector<TaskLayout> layouts = [] {
        std::vector<TaskLayout> v{attentionGame(),       dotProbe(Kind::Faces), dotProbe(Kind::Words),
                                  dotProbe(Kind::IdioP), dotProbe(Kind::OldDP), common(Kind::Flanker),
                                  common(Kind::Doors),   common(Kind::AAT),     common(Kind::WM),
                                  common(Kind::ANT),     common(Kind::Interp),  common(Kind::OldFlanker)};
        return v;
    }();
    // A linear search over twelve entries. Each kind is listed once, so the first match is the
    // only one.
    for (const TaskLayout &l : layouts)
        if (l.kind == kind) return &l;
    // Kinds absent from the list above, such as summary rows, get null, so callers must check for
    // it.
    return nullptr;
}

// The 0-based positions read here are one below the 1-based task-name columns on the definitions
// pages. For example, the dot-probe study field at 15 is column 16.
QString taskNameOf(Kind kind, const Fields &f) {
    switch (kind) {
    case Kind::Ans:
    case Kind::ANT:
        return f[6].toString();
    case Kind::Faces:
    case Kind::Words:
    case Kind::IdioP:
        return f[15].toString();
    case Kind::Flanker:
        return f[29].toString();
    case Kind::Doors:
    case Kind::AAT:
        return f[14].toString();
    case Kind::WM:
        return f[24].toString();
    case Kind::Interp:
        // Field 8 holds the interpretation sentence. A value longer than 19 characters is named
        // "interp"; a shorter one is itself returned as the task name. So a 40-character sentence
        // gives "interp", and a 6-character value gives itself.
        return f[8].size() > 19 ? QStringLiteral("interp") : f[8].toString();
    case Kind::OldFlanker:
        // Each of these kinds holds a single task, so a fixed name is returned without reading the
        // line.
        return QStringLiteral("oldflanker");
    case Kind::OldDP:
        return QStringLiteral("olddp");
    // Any other kind yields an empty name.
    default:
        return {};
    }
}

} // namespace vesk::analysis::bids

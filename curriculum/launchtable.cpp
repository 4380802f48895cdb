/*
 * Builds the static tables the hub reads, each once on first use: the "Click when Ready" launches
 * keyed by programme number, the experimenter's launch buttons, the experimenter's choice groups
 * and the items of "Change Study". Small helpers make the LaunchOptions variants, so each table
 * row stays one line. readyLaunchFor indexes the ready table by programme through pointers into
 * that static vector, which is never changed after it is built, so the pointers stay valid.
 * changeStudyItems names each programme through that same lookup.
 */
#include "curriculum/launchtable.h"

#include "curriculum/programmes.h"

#include "app/rng.h"

#include <map>

namespace vesk {
namespace {

// Options for a task that takes the lesson form's place: the lesson form, not the hub, is hidden.
LaunchOptions hideLesson() {
    LaunchOptions o;
    o.hideLesson = true;
    return o;
}
// A text file is chosen before the task starts; with hide true the lesson form is also hidden, as
// programme 140 uses.
LaunchOptions textFile(bool hide = false) {
    LaunchOptions o;
    o.chooseTextFile = true;
    o.hideLesson = hide;
    return o;
}
// Sets only the idiographic flag name; every other option keeps its default.
LaunchOptions idiographic(const char *flag) {
    LaunchOptions o;
    o.idiographicFlag = QString::fromLatin1(flag);
    return o;
}
// The bias-type index is always set, while a direction left as nullopt stays unset. For example,
// bias(0) gives only biasType 0, and bias(5, false, true) also sets towardPositive false and
// awayFromThreat true.
LaunchOptions bias(int type, std::optional<bool> toward = std::nullopt,
                   std::optional<bool> away = std::nullopt) {
    LaunchOptions o;
    o.biasType = type;
    o.towardPositive = toward;
    o.awayFromThreat = away;
    return o;
}

// Rows are appended in the order written, and that order matters: for a programme number that
// occurs twice, readyLaunchFor keeps the first row.
std::vector<ReadyLaunch> buildReadyTable() {
    std::vector<ReadyLaunch> t;
    // Each listed programme gets its own row with the same definitions, form and options; the
    // first call below adds eight DPROBEform rows.
    const auto add = [&](std::initializer_list<int> programs, QStringList defs, const char *form,
                         LaunchOptions o = {}) {
        for (int p : programs)
            t.push_back({p, defs, QString::fromLatin1(form), o});
    };
    // A named programme group of programmes.h.
    const auto addGroup = [&](const auto &group, QStringList defs, const char *form, LaunchOptions o = {}) {
        // Works over any range of ints, here the programme groups named in programmes.h.
        for (int p : group)
            t.push_back({p, defs, QString::fromLatin1(form), o});
    };
    add({101, 104, 170, 172, 173, 175, 176, 178}, {"DPTRAIN"}, "DPROBEform", hideLesson());
    add({102, 171, 174, 177}, {"DPTRAINN"}, "DPROBEform", hideLesson());
    add({103}, {"IDEODP"}, "DPROBEform", textFile());
    add({105}, {"dotp"}, "DPROBEform");
    add({106}, {"IDIOPIC"}, "DPROBEform", textFile());
    add({112}, {"INTATrain"}, "Inttrain", hideLesson());
    add({113}, {"INTBTrain"}, "Inttrain", hideLesson());
    add({114}, {"INTAPlac"}, "Inttrain", hideLesson());
    add({115}, {"INTBPlac"}, "Inttrain", hideLesson());
    add({140}, {"IDEODP2"}, "DPROBEform", textFile(true));
    add({150, 151}, {"IDEODP2"}, "DPROBEform", idiographic("dphave"));
    // With no definitions, the Lesson or Assess form is shown as it is, and drawDefinition returns
    // an empty string for these rows.
    add({152, 157}, {}, "Lesson");
    add({153, 158}, {}, "Assess");
    addGroup(programmes::kLockedGameOptions, {"GENANSCA"}, "posForm");
    add({160}, {"TMSDPSPC"}, "DPROBEform");
    add({161}, {"TMSDPSPA"}, "DPROBEform");
    // With four definitions, each launch of programme 200 draws one of them with equal chances.
    add({200}, {"PLOVA1", "PLOVA2", "PLOVA3", "PLOVA4"}, "DPROBEform");
    add({201}, {"PLOVA1P", "PLOVA2P", "PLOVA3P", "PLOVA4P"}, "DPROBEform");
    add({300, 600, 601}, {"CRT"}, "CRTform");
    add({400}, {"PTSDA1D", "PTSDA2D", "PTSDB1D", "PTSDB2D"}, "DPROBEform");
    // The fourth P set carries the B2 materials under a name of its own.
    add({401}, {"PTSDA1P", "PTSDA2P", "PTSDB1P", "PTSDB2P"}, "DPROBEform");
    add({500}, {"OCDCAD", "OCDCBD", "OCDCCD", "OCDCDD"}, "DPROBEform");
    add({501}, {"OCDCAP", "OCDCBP", "OCDCCP", "OCDCDP"}, "DPROBEform");
    add({650}, {"CRTSPACT"}, "CRTform");
    add({651}, {"CRTSPPLC"}, "CRTform");
    add({700}, {"GAMBLE"}, "gambleForm");
    const char *aat[] = {"AATSP",     "ACAATOCD",  "PLAATOCD",   "TSTAAOCDA1", "TSTAAOCDA2",
                         "ACAATOCDA", "PLAATOCDA", "TSTAAOCDB1", "TSTAAOCDB2", "ACAATOCDB",
                         "PLAATOCDB", "TSAATOCD",  "TSTAAOCDA3", "TSTAAOCDB3"};
    // Programmes are numbered from 1001 in array order, each with a single definition and default
    // options; i = 4 gives programme 1005 with "TSTAAOCDA2". The bound 14 matches the array's 14
    // names.
    for (int i = 0; i < 14; ++i)
        t.push_back({1001 + i, {QString::fromLatin1(aat[i])}, QStringLiteral("aatform"), {}});
    add({2001}, {"IMGEXP"}, "quarvform");
    add({3000, 3004}, {"ANT"}, "posForm");
    add({3001}, {"POSA"}, "posForm");
    // Every programme of the group gets biasType 7 with both directions set to false.
    addGroup(programmes::kAttentionControlGame, {"GENANSRA"}, "posForm", bias(7, false, false));
    addGroup(programmes::kPositiveBiasGame, {"GENANSCA"}, "posForm", bias(0));
    add({3005, 3007}, {"FLANKER"}, "posForm");
    add({3006}, {"FLANKERNF"}, "posForm");
    add({3090}, {"FLANKFMRI"}, "posForm");
    add({3023}, {"GENANSCA"}, "posForm");
    add({3040, 3050, 3060}, {"NEGANSCA"}, "posForm", bias(5, false, true));
    add({3041, 3051, 3061}, {"POSANSCA"}, "posForm", bias(6, true, false));
    add({3044, 3054, 3064}, {"NEGANSRA"}, "posForm", bias(5, false, false));
    add({3045, 3055, 3065}, {"POSANSRA"}, "posForm", bias(6, false, false));
    add({4001}, {"WMIDIO"}, "wmform", idiographic("wmhave"));
    add({5001}, {"IDIOINT"}, "Inttrain", idiographic("imphave"));
    add({7001}, {"StSigPRAC"}, "stopsignalform");
    // Only the imagery form's second start button is switched on; all other options keep their
    // defaults.
    LaunchOptions second;
    second.secondStartButton = true;
    add({8001}, {"IMAGELET"}, "Imageform", second);
    // Only page 3 of the symptom-assessment form is shown.
    LaunchOptions third;
    third.symptomPage = 3;
    add({9001}, {"PICAS"}, "OCASSESSF", third);
    return t;
}

// Buttons are appended in display order. group uses each definition name as its own caption, while
// one gives a separate caption and options.
std::vector<LaunchButton> buildButtons() {
    std::vector<LaunchButton> b;
    const auto group = [&](const char *form, std::initializer_list<const char *> defs) {
        for (const char *d : defs)
            b.push_back({QString::fromLatin1(d), QString::fromLatin1(d), QString::fromLatin1(form), {}});
    };
    const auto one = [&](const char *caption, const char *def, const char *form, LaunchOptions o = {}) {
        b.push_back({QString::fromLatin1(caption), QString::fromLatin1(def), QString::fromLatin1(form), o});
    };
    group("DPROBEform", {"DPPRAC", "TRUNEDP1"});
    // The caption "Faces" launches the definition "dotp".
    one("Faces", "dotp", "DPROBEform");
    group("DPROBEform", {"TRUNEDP2", "ADOTP", "CDOTP", "ASETB", "ASETA", "TSTB2", "TSTB1", "TSTA2", "TSTA1",
                         "GATTTSTA", "GATTTSTB", "dotpptsd"});
    one("IDIOPIC", "IDIOPIC", "DPROBEform", textFile());
    group("DPROBEform", {"DPNIMA", "DPNIMB", "TMSDPPRAC", "TMSDPSP", "TMSDPSPA", "TMSDPNIM1", "TMSDPNIM2",
                         "TMSDPNIM3", "TMSDPNIM4", "DPPRAC2"});
    one("OC DP", "IDEODP", "DPROBEform");
    group("DPROBEform", {"DPTrain", "DPTrainN", "DPAAPRAC", "DPAATR", "DPAAPLC"});
    group("Peltoform", {"PeltoP", "PeltoB", "PeltoA"});
    group("BlinkForm", {"Blink", "BlinkC", "BlinkP", "BlinkPC"});
    group("VblinkF", {"Blink"});
    group("OCASSESSF", {"OCASSESSNP", "OCASSESS", "PICAS", "GADWA", "GADWB", "TRATE"});
    group("Prospective", {"PROOCD"});
    group("negprime", {"NEGPT", "NEGPPRAC", "NEGP"});
    group("MPRIME", {"MPRIME12", "MPRIME1"});
    group("Inttrain", {"INTATrain",  "INTBTrain",  "INTPRAC",    "INT2PRAC",   "INTTSTA",    "INTTSTB",
                       "PDINTTSTA",  "PDINTTSTB",  "PDINTTRN1",  "PDINTTRN2",  "PDINTPLCA",  "PDINTPLCB",
                       "MARINTTSTA", "MARINTTSTB", "MARINTTRNA", "MARINTTRNB", "MARINTPLAB", "ATTRSPTRNA",
                       "ATTRSPTSTA", "ATTRSPTRNB", "ATTRSPTSTB", "ATTRSPPLA",  "ATTRSPPLB",  "GINTTSTA",
                       "GINTTSTB",   "GINTPLCA",   "GINTPLCB",   "GINTACTA",   "GINTACTB",   "KINTPRAC"});
    one("AAIPRAC", "INTPRAC", "Inttrain");
    group("Inttrain", {"AAITRNA", "AAITRNB", "AAITSTA", "AAITSTB", "AAIPLCA", "AAIPLCB"});
    one("IDIOINT", "IDIOINT", "Inttrain", idiographic("imphave"));
    group("wmform", {"WMEMSP", "WMPRAC"});
    // One definition can back two buttons: "RNG" here and the plain "WMPRAC" button just above
    // both launch WMPRAC.
    one("RNG", "WMPRAC", "wmform");
    group("wmform", {"WMLTR"});
    one("WMIDIO", "WMIDIO", "wmform", idiographic("wmhave"));
    group("Ginhib", {"GINHSPP"});
    group("Videosform", {"Videos"});
    group("beepForm", {"REST"});
    group("posForm", {"ANT", "FLANKER"});
    one("ERN train", "FLANKER", "posForm");
    group("posForm", {"FLANKERL", "FLANKFMRI", "ANSPRAC"});
    group("Imageform", {"IMAGENUM", "IMAGELET", "IMAGEWRD1", "IMAGEWRD2", "IMGWPRAC"});
    group("quarvform", {"IMGEXP", "IMGEPRAC"});
    group("IABform", {"IABPRAC", "IABA", "IABB"});
    group("aatform",
          {"AATSP", "AATPRAC", "AATOCD", "AATSPNIMHA", "AATSPNIMHB", "AATALC", "AATALC2", "AATPRAC2"});
    group("stopsignalform", {"StSigPRAC"});
    group("gambleForm", {"GAMBLE", "GAMBFMRI"});
    return b;
}

// Each item pairs a caption with a definition; same() fills the groups whose captions are just the
// definition names.
std::vector<ChoiceGroup> buildChoiceGroups() {
    using Items = std::vector<std::pair<QString, QString>>;
    const auto same = [](std::initializer_list<const char *> defs) {
        Items items;
        for (const char *d : defs)
            items.emplace_back(QString::fromLatin1(d), QString::fromLatin1(d));
        return items;
    };
    std::vector<ChoiceGroup> g;
    g.push_back({"SP (Posner)", "posForm", {{"Practice", "POSPRAC"}, {"Set A", "POSA"}, {"Set B", "POSB"}}});
    g.push_back({"SP (PosnerAnt)", "posForm", same({"POSANTP", "POSANTSP1", "POSANTSP2"})});
    g.push_back({"OCD (Posner Ant)", "posForm", same({"POSANTP", "POSANT1", "POSANT2"})});
    g.push_back({"GT  (Posner Ant)", "posForm", same({"POSANTP", "POSAGTA", "POSAGTB"})});
    g.push_back({"DEP  (Posner Ant)", "posForm", same({"POSANTP", "POSADEPA", "POSADEPB"})});
    g.push_back({"GEN (ANS) ",
                 "posForm",
                 {{"R Arrow", "GENANSRA"},
                  {"C Arrow", "GENANSCA"},
                  {"R Arrow NF", "GENANSRANF"},
                  {"C Arrow NF", "GENANSCANF"}}});
    g.push_back({"SP (ANS) FUI (BW)", "posForm", same({"POSANSP", "POSANSSP1", "POSANSSP2"})});
    g.push_back({"SP (ANS) FU (color)", "posForm", same({"TPOSANSPT", "TPOSANSSP1", "TPOSANSSP2"})});
    // "H. B2" has no list of its own name; it gets one here.
    g.push_back({"Homographs",
                 "lexdecform",
                 {{"H. Prac", "LEXPRAC"},
                  {"H. Prac", "LEXPRAC"},
                  {"H. A1", "LEXDECA1"},
                  {"H. A2", "LEXDECA2"},
                  {"H. B1", "LEXDECB1"},
                  {"H. B2", "LEXDECB2"}}});
    g.push_back(
        {"Idio OCD AAT", "aatform", {{"Test", "TSAATOCD"}, {"Active", "ACAATOCD"}, {"Placebo", "PLAATOCD"}}});
    g.push_back({"AAT2 OCD", "aatform",
                 same({"TSA2OCDA1", "TSA2OCDA2", "TSA2OCDA3", "ACA2OCDA", "PLA2OCDA", "TSA2OCDB1",
                       "TSA2OCDB2", "TSA2OCDB3", "ACA2OCDB", "PLA2OCDB"})});
    g.push_back({"AAT SP", "aatform",
                 same({"TSA2OCDA1", "TSA2OCDA2", "ACA2OCDA", "PLA2OCDA", "TSA2OCDB1", "TSA2OCDB2", "ACA2OCDB",
                       "PLA2OCDB"})});
    g.push_back(
        {"AAT PA", "aatform",
         same({"TSA2PAA1", "TSA2PAA2", "ACA2PAA", "PLA2PAA", "TSA2PAB1", "TSA2PAB2", "ACA2PAB", "PLA2PAB"})});
    g.push_back({"CRT",
                 "CRTform",
                 {{"CRT Prac", "CRTPRAC"},
                  {"CRT Prac", "CRTPRAC"},
                  {"SP  1", "CRTSPACT"},
                  {"SP  2", "CRTSPPLC"},
                  {"Dep  1", "CRTDEPACT"},
                  {"Dep  2", "CRTDEPPLC"}}});
    return g;
}

} // namespace

// Built on the first call and kept for the program's whole run; a function-local static is
// initialised only once, even if several threads reach it first.
const std::vector<ReadyLaunch> &readyLaunchTable() {
    static const std::vector<ReadyLaunch> table = buildReadyTable();
    return table;
}

const ReadyLaunch *readyLaunchFor(int program) {
    // The index is built once from the static table. emplace does not overwrite, so for a repeated
    // programme number the earliest row wins.
    static const std::map<int, const ReadyLaunch *> index = [] {
        std::map<int, const ReadyLaunch *> m;
        for (const auto &r : readyLaunchTable())
            m.emplace(r.program, &r);
        return m;
    }();
    const auto it = index.find(program);
    // An unknown programme gives nullptr, which callers read as nothing to launch.
    return it == index.end() ? nullptr : it->second;
}

QString drawDefinition(const ReadyLaunch &launch) {
    // An empty list, as for the Lesson and Assess rows, gives an empty name instead of calling
    // Random with 0.
    if (launch.definitions.isEmpty()) return {};
    // at() needs Random(n) to return an index from 0 to n-1; with a single definition only index 0
    // is possible.
    return launch.definitions.at(Random(static_cast<int>(launch.definitions.size())));
}

const std::vector<LaunchButton> &experimenterButtons() {
    static const std::vector<LaunchButton> buttons = buildButtons();
    return buttons;
}

const std::vector<ChoiceGroup> &choiceGroups() {
    static const std::vector<ChoiceGroup> groups = buildChoiceGroups();
    return groups;
}

// Programme numbers in the order listed, each labelled as "number name".
const std::vector<std::pair<int, QString>> &changeStudyItems() {
    static const std::vector<std::pair<int, QString>> items = [] {
        const int programs[] = {101,  102,  103,  104,  105,  106,  112,  113,  114,  115,  140,  150,
                                151,  152,  153,  155,  156,  157,  158,  160,  161,  170,  171,  172,
                                200,  300,  400,  401,  500,  501,  600,  601,  650,  651,  700,  1001,
                                1002, 1003, 1012, 2001, 3000, 3001, 3002, 3003, 3004, 3005, 3006, 3023,
                                3040, 3041, 3050, 3051, 3052, 3053, 3060, 3061, 3062, 3063, 3080, 4000,
                                4001, 5000, 5001, 6000, 7001, 8001, 9001};
        std::vector<std::pair<int, QString>> out;
        for (int p : programs) {
            QString name;
            // A programme in the ready table is named after its definitions joined with "/", so
            // 200 gives "200 PLOVA1/PLOVA2/PLOVA3/PLOVA4". Rows without definitions are named
            // "Lessons" for the Lesson form and "Questionnaires" otherwise, so 153 gives "153
            // Questionnaires".
            if (const ReadyLaunch *r = readyLaunchFor(p))
                name = r->definitions.isEmpty()
                           ? (r->form == QLatin1String("Lesson") ? QStringLiteral("Lessons")
                                                                 : QStringLiteral("Questionnaires"))
                           : r->definitions.join(QLatin1Char('/'));
            else if (p == 3080)
                name = QStringLiteral("Cohort assignment");
            else if (p == 4000)
                name = QStringLiteral("WM idio words");
            else if (p == 5000)
                name = QStringLiteral("Interp idio words");
            else if (p == 6000)
                name = QStringLiteral("Restart sessions");
            // A programme that is neither in the table nor one of the four named here keeps an
            // empty name, leaving the number followed by a space.
            out.emplace_back(p, QStringLiteral("%1 %2").arg(p).arg(name));
        }
        return out;
    }();
    return items;
}

} // namespace vesk

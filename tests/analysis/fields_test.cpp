// Field splitting and the routing of exported lines to the per-task texts.
#include "analysis/fields.h"
#include "fixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace vesk::analysis;
using vesk::test::lineOf;

namespace {

// Reads every field back as text, so a case can compare the whole split as one list.
QStringList splitToList(const QString &line) {
    Fields f;
    f.split(line);
    QStringList out;
    for (qsizetype i = 0; i < f.size(); ++i)
        out << f[i].toString();
    return out;
}

// Empty fields are removed, so later indexes shift down. A quoted stretch keeps its commas and its
// quote marks, and it runs on to the next comma after the closing quote, as "\"a\"b" shows.
TEST(FieldSplitter, DropsEmptyFieldsAndKeepsQuotedTextWhole) {
    struct Case {
        const char *line;
        QStringList fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b,,,c,", {"a", "b", "c"}},
        {",,", {}},
        {"", {}},
        {"1,\"x, y\",2", {"1", "\"x, y\"", "2"}},
        {"1,'it, said',2", {"1", "'it, said'", "2"}},
        {"1,\"a\"b,c,2", {"1", "\"a\"b", "c", "2"}},
        // An apostrophe inside a word, or one never closed, splits as usual.
        {"1,don't,stop,2", {"1", "don't", "stop", "2"}},
        {"1,'open,2", {"1", "'open", "2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitToList(QString::fromUtf8(c.line)), c.fields) << c.line;

    // Reading past the last field gives an empty value at any distance, so callers can test high
    // indexes without checking the size.
    Fields f;
    f.split(u"a,b");
    EXPECT_TRUE(f[2].isEmpty());
    EXPECT_TRUE(f[500].isEmpty());
}

TEST(Routing, FirstMatchingRuleInTableOrder) {
    vesk::test::DpTrial dp;
    vesk::test::AnsTrial ans;
    vesk::test::DpTrial words = dp;
    // Changing only field 15, the study, moves the same dot-probe line from faces to words.
    words.study = QStringLiteral("IDEODP2");
    vesk::test::DpTrial dpTrain = dp;
    dpTrain.study = QStringLiteral("DPTRAIN");
    vesk::test::AnsTrial facesAndAns; // field 6 names a game but field 15 the dot probe
    // The attention-game line keeps its game name in field 6 but gets "DPTRAINN" in field 15. The
    // faces rule comes first in the table, so it wins.
    facesAndAns.level = QStringLiteral("DPTRAINN");
    vesk::test::DpTrial testP1 = dp, testP2 = dp;
    // DpTrial puts sid and sida in fields 2 and 3, while testP2Line places the same pair one field
    // earlier; both lines are dropped.
    testP1.sid = QStringLiteral("78166617");
    testP1.sida = QStringLiteral("VOZ");
    const QString testP2Line = lineOf(20, {{1, "78166617"}, {2, "VOZ"}, {15, "DPTRAINN"}});

    // Field 8 decides between interpretation and assessment by length: "twenty characters .." has
    // 20 characters and routes to Interp, while "nineteen characters" has 19 and falls through to
    // Assess.
    struct Case {
        const char *name;
        QString line;
        Route route;
        Kind kind;
    } cases[] = {
        {"faces", dp.text(), Route::To, Kind::Faces},
        {"faces DPTRAIN", dpTrain.text(), Route::To, Kind::Faces},
        {"words", words.text(), Route::To, Kind::Words},
        {"attention training", ans.text(), Route::To, Kind::Ans},
        {"faces before attention training", facesAndAns.text(), Route::To, Kind::Faces},
        {"flanker", lineOf(35, {{29, "FLANKERL"}}), Route::To, Kind::Flanker},
        {"doors", lineOf(20, {{14, "GAMBLE"}}), Route::To, Kind::Doors},
        {"saved games", QStringLiteral("3,anssummary,12345678,ABC,2,05-03-2018 14_07_09,15.56,31,"),
         Route::To, Kind::AnsSummary},
        {"idiographic dot probe", lineOf(20, {{15, "dotp"}}), Route::To, Kind::IdioP},
        {"approach-avoidance", lineOf(20, {{14, "TSA2OCDA1"}}), Route::To, Kind::AAT},
        {"working memory", lineOf(30, {{24, "WMLTR"}}), Route::To, Kind::WM},
        {"attention network", lineOf(20, {{6, "ANT"}}), Route::To, Kind::ANT},
        {"interpretation", lineOf(12, {{8, "twenty characters .."}}), Route::To, Kind::Interp},
        {"19 characters is no sentence", lineOf(12, {{8, "nineteen characters"}}), Route::To, Kind::Assess},
        {"old flanker", lineOf(20, {{14, "100"}}), Route::To, Kind::OldFlanker},
        {"old dot probe", lineOf(20, {{13, "500"}}), Route::To, Kind::OldDP},
        {"everything else", QStringLiteral("1,assess,12345678,ABC,2,05-03-2018 14_07_09,"), Route::To,
         Kind::Assess},
        {"run continued after a crash",
         QStringLiteral("resumed,12345678,ABC,2,13/12/2026 22:40:00,15.56,17,GENANSRA,twenty characters .."),
         Route::To, Kind::Assess},
        {"test participant in fields 2 and 3", testP1.text(), Route::Dropped, Kind::Assess},
        {"test participant in fields 1 and 2", testP2Line, Route::Dropped, Kind::Assess},
        {"five fields", QStringLiteral("1,2,3,4,5"), Route::Ignored, Kind::Assess},
        {"five fields and empties", QStringLiteral("1,2,,3,4,,5,"), Route::Ignored, Kind::Assess},
        // The empty field moves "DPTRAINN" from 16 to 15.
        {"empty field shifts", QStringLiteral("1,,1,2,3,4,5,6,7,8,9,10,11,12,13,14,DPTRAINN"), Route::To,
         Kind::Faces},
    };
    for (const Case &c : cases) {
        Fields f;
        f.split(c.line);
        const Routing r = routeLine(f);
        EXPECT_EQ(r.route, c.route) << c.name;
        // Kind only matters for lines routed somewhere, so dropped and ignored lines check the
        // route alone.
        if (c.route == Route::To) {
            EXPECT_EQ(r.kind, c.kind) << c.name;
        }
    }
}

TEST(Routing, NumbersUseAPointWhateverTheLocale) {
    // Swedish uses a comma as its decimal sign, so this default shows that toNumber does not
    // follow the locale.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    double v = 0;
    // Blanks around the number are trimmed before it is read.
    EXPECT_TRUE(toNumber(u" 15.56 ", v));
    EXPECT_DOUBLE_EQ(v, 15.56);
    EXPECT_FALSE(toNumber(u"15,56", v));
    EXPECT_FALSE(toNumber(u"abc", v));
    EXPECT_FALSE(toNumber(u"", v));
    // Text that would parse as not-a-number is refused, so only real numbers pass.
    EXPECT_FALSE(toNumber(u"nan", v));
    // The default locale is process-wide, so restoring it keeps later tests unaffected.
    QLocale::setDefault(QLocale::c());
}

} // namespace

// Saved games in a real study, the enciphered game file and its refusals, the
// exchange with the test SSH server, "Get summaries" over a folder tree, and the
// game's trial lines read at the analysis's field positions.
#include "analysis/fields.h"
#include "app/rng.h"
#include "app/settings.h"
#include "app/toolrunner.h"
#include "attentiontesting.h"
#include "curriculum/cdatcipher.h"
#include "data/studyfixture.h"
#include "sshserver.h"
#include "tasks/attention/gamestore.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::attention;
namespace vt = vesk::test;
namespace at = vesk::attention::test;

namespace {

// A record whose every line differs from the defaults.
GameFile sampleGame(const QString &sid = "12", const QString &sida = "ABC") {
    // Each of the nine mean arrays gets its own base plus k for k 1..12, so a swapped array or a
    // shifted index reads back as a different number; for example, words.threat.mean[4] is 520.5 +
    // 4 = 524.5. Index 0 keeps its default.
    GameFile g;
    g.sid = sid;
    g.sida = sida;
    g.level = 37;
    g.accuracy = 91.25;
    g.trials = 2399;
    g.points = 812;
    g.mythreshold = 640;
    g.awaythreat = true;
    g.randtrain = true;
    for (size_t k = 1; k <= 12; ++k) {
        g.words.neutral.mean[k] = 500 + static_cast<double>(k);
        g.words.threat.mean[k] = 520.5 + static_cast<double>(k);
        g.words.positive.mean[k] = 480.25 + static_cast<double>(k);
        g.congruent.neutral.mean[k] = 600 + static_cast<double>(k);
        g.congruent.threat.mean[k] = 610 + static_cast<double>(k);
        g.congruent.positive.mean[k] = 620 + static_cast<double>(k);
        g.incongruent.neutral.mean[k] = 700 + static_cast<double>(k);
        g.incongruent.threat.mean[k] = 710 + static_cast<double>(k);
        g.incongruent.positive.mean[k] = 720 + static_cast<double>(k);
    }
    // The words are "word1" onward. The test below looks for "word1" in the encoded text to show
    // that the record is not stored in the clear.
    for (int p = 1; p <= WordSet::kWords; ++p)
        g.wordSet.setWord(p, QStringLiteral("word%1").arg(p));
    g.version = "15.56";
    g.session = "4";
    // This date comes back in the summary grid as "09/03/2026 14:05:06", which shows that day and
    // month are not swapped on the way through.
    g.date = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6));
    g.rlevelchange = 10;
    g.clevelchange = 11;
    g.alevelchange = 20;
    g.mlevelchange = 30;
    g.respwindow = 21;
    g.overallrt = 534.5;
    g.overallrt2 = 291234.75;
    g.ntotflanker_CF = 41;
    g.overallrt_CF = 612.5;
    g.overallrt2_CF = 380000.25;
    g.ntotflanker_IF = 57;
    g.overallrt_IF = 701.25;
    g.overallrt2_IF = 499000.5;
    g.biasType = "5";
    g.goodntot = 2301;
    return g;
}

// Creates any missing parent folders before writing, so the summary test can place files in nested
// folders such as a/sub. Returns the path it was given.
QString writeText(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

// ---- The game file ----

class GameFileStore : public vt::HomeTest {};

TEST_F(GameFileStore, RoundTripRestoresEveryLineAndTheNameFollowsTheGame) {
    const GameFile g = sampleGame();
    const QByteArray hex = encodeGameFile(g);
    EXPECT_EQ(hex.count('\n'), 1) << "one line of hexadecimal text";
    EXPECT_FALSE(hex.contains("word1")) << "the record is enciphered";

    // The name takes its date from the third argument, not from g.date. The expectation shows the
    // parts: sid and sida joined, the date as dd-MM-yy, the time as hh_mm_ss, level 37, and ntot
    // 2400, which is one more than the sample's 2399 trials.
    const QString path =
        automaticGameFileName(home.path(), g, QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)));
    EXPECT_EQ(QFileInfo(path).fileName(), "12ABC_13-12-26_09_08_07_lev_37_ntot_2400_f.cgm");
    QString error;
    ASSERT_TRUE(writeGameFile(path, g, &error)) << error;
    // The comparison goes through gameFileLines, so every written line must survive both the
    // cipher and the parser. The date and word set are checked on their own as well.
    const DecodedGame back = readGameFile(path);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(gameFileLines(back.game), gameFileLines(g));
    EXPECT_EQ(back.game.date, g.date);
    EXPECT_EQ(back.game.wordSet, g.wordSet);

    // The pass phrase comes from the settings; a study that changes it reads its own files.
    vesk::setSetting("attention/gamepassphrase", "our-own");
    // The file was written under the pass phrase in force before this setting changed, so it no
    // longer decodes. Writing it again under the new phrase makes it readable.
    EXPECT_FALSE(readGameFile(path).ok());
    ASSERT_TRUE(writeGameFile(path, g, &error));
    EXPECT_TRUE(readGameFile(path).ok());

    // A code holding path parts or a wildcard yields an empty name instead of a path that could
    // leave the folder.
    EXPECT_EQ(automaticGameFileName(home.path(), sampleGame("12", "../x"), QDateTime::currentDateTime()), "");
    EXPECT_EQ(automaticGameFileName(home.path(), sampleGame("1*", "ABC"), QDateTime::currentDateTime()), "");
    // The extension is added only when it is missing, and an upper-case ".CGM" counts as present.
    EXPECT_EQ(withGameExtension("/a/b"), "/a/b.cgm");
    EXPECT_EQ(withGameExtension("/a/b.CGM"), "/a/b.CGM");
}

TEST_F(GameFileStore, DamagedForeignAndTamperedFilesAreRefused) {
    const QByteArray good = encodeGameFile(sampleGame());
    QByteArray tampered = good;
    // Flips the middle character between 'a' and 'b'. The text stays valid hexadecimal of the same
    // length, so only the content check can catch the change.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'a' ? 'b' : 'a';
    struct Case {
        const char *what;
        QByteArray text;
    };
    // The last two cases separate the layers. A plain record fails the cipher layer. Text
    // enciphered with the right phrase but holding only three short lines fails the record layer.
    const Case cases[] = {
        {"tampered digit", tampered},
        {"other pass phrase", encodeGameFile(sampleGame(), "not-ours")},
        {"cut short", good.left(good.size() / 2)},
        {"empty", ""},
        {"plain record, not enciphered", gameFileText(sampleGame()).toUtf8()},
        {"enciphered but not a game record", cdat::encryptText("12\r\nABC\r\n5", gamePassphrase())},
    };
    for (const Case &c : cases) {
        const DecodedGame d = decodeGameFile(c.text);
        EXPECT_FALSE(d.ok()) << c.what;
        EXPECT_FALSE(d.error.isEmpty()) << c.what;
    }
    // The untouched encoding must still decode, so the refusals above come from each change and
    // not from the sample itself.
    EXPECT_TRUE(decodeGameFile(good).ok());
}

TEST_F(GameFileStore, AnotherParticipantsGameLeavesTheCurrentGameAsItWas) {
    ScopedVirtualClock clock;
    at::Recorder rec(*clock);
    // The engine's context is participant 12 ABC. The record below differs only in its letters,
    // ABD.
    AttentionEngine engine(rec, at::testContext()); // participant 12 ABC
    engine.setDefinition(at::gameDefinition());
    engine.mutableState().level = 4;

    const DecodedGame other = decodeGameFile(encodeGameFile(sampleGame("12", "ABD")));
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(belongsTo(other.game, "12", "ABC"));
    // The refusal returns a message and leaves the state alone, so the level set just before stays
    // 4.
    EXPECT_EQ(engine.importGame(other.game), "This game does not belong to your code");
    EXPECT_EQ(engine.state().level, 4);

    // Export, then import into a fresh game: the record comes back whole.
    const DecodedGame own = decodeGameFile(encodeGameFile(sampleGame()));
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(engine.importGame(own.game), "");
    // Encoding and decoding the engine's own export again proves that importGame copied these
    // values into the engine. It is not enough that the imported record held them.
    const GameFile again = decodeGameFile(encodeGameFile(engine.gameFile())).game;
    for (const auto &[what, a, b] : {std::tuple{"level", again.level, 37},
                                     {"points", again.points, 812},
                                     {"threshold", again.mythreshold, 640},
                                     {"valid trials", again.goodntot, 2301},
                                     {"CF trials", again.ntotflanker_CF, 41},
                                     {"IF trials", again.ntotflanker_IF, 57}})
        EXPECT_EQ(a, b) << what;
    EXPECT_EQ(again.words.threat.mean, sampleGame().words.threat.mean);
    EXPECT_EQ(again.incongruent.positive.mean, sampleGame().incongruent.positive.mean);
    EXPECT_EQ(again.wordSet, sampleGame().wordSet);
}

// ---- Saved games in a real study ----

class SavedGames : public vt::StudyTest {
  protected:
    // The level is derived from ntot, so 480 gives 4, 240 gives 2 and 999 gives 9. The goodntot
    // value is ntot minus 7.
    static SavedGame game(const QString &sid, const QString &sida, int ntot, const QDateTime &when) {
        SavedGame g;
        g.sid = sid;
        g.sida = sida;
        g.session = "2";
        g.version = "15.56";
        g.name = "POSA";
        g.tdate = when;
        g.level = ntot / 100;
        g.accuracy = 88.5;
        g.points = 300;
        g.mythreshold = 610;
        g.ntot = ntot;
        g.goodntot = ntot - 7;
        g.overallrt = 540.25;
        g.overallrt2 = 300000.5;
        g.towardpos = true;
        g.words.threat.mean[4] = 452.5; // stored as a whole number: 452
        g.congruent.positive.mean[12] = 611;
        for (int p = 1; p <= WordSet::kWords; ++p)
            g.wordSet.setWord(p, QStringLiteral("w%1").arg(p));
        return g;
    }
};

TEST_F(SavedGames, SaveListLoadAndDeleteTheSelectedRow) {
    auto summary = openTable("summary");
    const QDateTime jan(QDate(2026, 1, 30), QTime(10, 0)), feb(QDate(2026, 2, 2), QTime(9, 0)),
        mar(QDate(2026, 3, 1), QTime(8, 0));
    // As text "30/01/2026" sorts after "02/02/2026"; as times it is older.
    const SavedGame saves[] = {game("12", "ABC", 480, jan), game("12", "ABC", 480, feb),
                               game("12", "ABC", 240, mar), game("12", "ABD", 999, mar),
                               game("13", "ABC", 999, mar), game("12", "A'B", 999, mar)};
    for (const SavedGame &g : saves) {
        QString error;
        ASSERT_TRUE(saveGame(*summary, g, &error)) << error;
    }
    EXPECT_EQ(summary->recordCount(), 6);

    // Rows are ordered by trial count first and then by date. The two 480-trial saves come newest
    // first (February before January), followed by the 240-trial save.
    auto rows = listSavedGames(db, "12", "ABC");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].game.tdate, feb); // most trials, newest first among equals
    EXPECT_EQ(rows[1].game.tdate, jan);
    EXPECT_EQ(rows[2].game.ntot, 240);

    // What the loader gets back is what was saved (means as whole milliseconds).
    auto expected = summaryColumns(saves[1]);
    EXPECT_EQ(summaryColumns(rows[0].game), expected);
    EXPECT_EQ(rows[0].game.words.threat.mean[4], 452);
    EXPECT_TRUE(rows[0].game.towardpos);
    EXPECT_EQ(rows[0].game.wordSet.word(15), "w15");

    // Bound values: a quote in the letters finds its own row; a number that would
    // widen a pasted query finds nothing.
    const auto quoted = listSavedGames(db, "12", "A'B");
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0].game.sida, "A'B");
    // Each code is passed as a bound value, so text shaped like an always-true condition matches
    // no row instead of every row.
    EXPECT_TRUE(listSavedGames(db, "12' OR '1'='1", "ABC").empty());
    EXPECT_TRUE(listSavedGames(db, "12", "ABC' OR 'x'='x").empty());

    // Deleting removes the selected row (the second), not the dataset's current one.
    summary->first();
    QString error;
    ASSERT_TRUE(deleteSavedGame(*summary, rows[1].rowId, &error)) << error;
    rows = listSavedGames(db, "12", "ABC");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].game.tdate, feb);
    EXPECT_EQ(rows[1].game.ntot, 240);
    EXPECT_EQ(summary->recordCount(), 5);
    // An id with no row fails with a message and leaves the record count at 5.
    EXPECT_FALSE(deleteSavedGame(*summary, 987654, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(summary->recordCount(), 5);
}

// ---- "Get summaries" ----

class Summaries : public vt::HomeTest {};

TEST_F(Summaries, WalkTakesEveryGameFileOfTheParticipantOnce) {
    const QString root = home.file("games");
    GameFile first = sampleGame();
    first.level = 12;
    first.points = 100;
    GameFile second = sampleGame();
    second.level = 25;
    second.points = 250;
    for (size_t k = 1; k <= 12; ++k)
        second.words.positive.mean[k] -= 20; // posbias grows by 20
    // The upper-case ".CGM" in a subfolder must be found too. "notes.txt" holds a valid game but
    // is skipped for its extension, and "broken.cgm" is listed but refused later by the summary.
    writeText(root + "/a/12ABC_1.cgm", encodeGameFile(first));
    writeText(root + "/a/sub/12ABC_2.CGM", encodeGameFile(second));
    writeText(root + "/b/13ABC_1.cgm", encodeGameFile(sampleGame("13", "ABC")));
    writeText(root + "/b/broken.cgm", "00ff");
    writeText(root + "/b/notes.txt", encodeGameFile(first));
    // A link out of the tree (here: back to its root) is not followed.
    ASSERT_TRUE(QFile::link(root, root + "/b/loop"));

    // The symbolic link back to the root is not followed, so each file appears once and the walk
    // ends. The order is by folder and then by name.
    const QStringList files = findGameFiles(root);
    EXPECT_EQ(files, QStringList({root + "/a/12ABC_1.cgm", root + "/a/sub/12ABC_2.CGM",
                                  root + "/b/13ABC_1.cgm", root + "/b/broken.cgm"}));

    SummaryOptions o;
    o.sid = "12";
    o.sida = "ABC";
    // Only 12 ABC's two games are taken. The other participant's file and the broken file land in
    // refused, each prefixed by its file name.
    const SummaryResult r = summarizeGames(files, o);
    ASSERT_EQ(r.games.size(), 2u);
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_TRUE(r.refused[0].startsWith("13ABC_1.cgm: This game does not belong to your code"));
    EXPECT_TRUE(r.refused[1].startsWith("broken.cgm"));
    EXPECT_EQ(r.version, "15.56");

    // Bias type 5 uses the word-level formulas: N[k]-P[k] = 19.75 over k 1..3.
    ASSERT_EQ(r.series[0].size(), 2u);
    // For the first game: 19.75 is 500+k minus 480.25+k. The second game's positive means are 20
    // lower, giving 39.75. The other series use the same sample: 20.5 is 523.5+k minus 503+k, 3 is
    // 503+k minus 500+k, -0.75 is 19.75 minus 20.5, and -43.25 is 480.25+k minus 523.5+k.
    EXPECT_DOUBLE_EQ(r.series[0][0].x(), 12);
    EXPECT_DOUBLE_EQ(r.series[0][0].y(), 19.75);
    EXPECT_DOUBLE_EQ(r.series[0][1].y(), 39.75);
    EXPECT_DOUBLE_EQ(r.series[1][0].y(), 20.5);   // T[k+3] - N[k+3]
    EXPECT_DOUBLE_EQ(r.series[2][0].y(), 3);      // N[k+3] - N[k]
    EXPECT_DOUBLE_EQ(r.series[3][0].y(), -0.75);  // posbias - negbias
    EXPECT_DOUBLE_EQ(r.series[4][0].y(), -43.25); // P[k] - T[k+3]

    // The level grid: one row per game, every caption filled.
    const QStringList captions = levelGridCaptions();
    // All 130 captions are distinct, so indexOf finds exactly one column for each name used below.
    ASSERT_EQ(captions.size(), 130);
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), 130) << "captions are unique";
    ASSERT_EQ(r.matrix.size(), 2u);
    for (const QStringList &row : r.matrix)
        EXPECT_EQ(row.size(), captions.size());
    // Row 1 is the second game. Its level prints with two decimals (25.00), and its posbias is
    // 39.75. The value 461.25 is the lowered positive word mean at k 1 (460.25 + 1). The value
    // 712.00 is the incongruent neutral mean at k 12. The value 2301.00 is goodntot.
    const QStringList &row = r.matrix[1];
    EXPECT_EQ(row[0], "2");
    EXPECT_EQ(row[1], "12");
    EXPECT_EQ(row[2], "ABC");
    EXPECT_EQ(row[3], "25.00");
    EXPECT_EQ(row[4], "09/03/2026 14:05:06");
    EXPECT_EQ(row[5], "39.75");
    EXPECT_EQ(row[captions.indexOf("INF_PO_VAL_R")], "461.25");
    EXPECT_EQ(row[captions.indexOf("UNF_NU_INVAL_NC_IF")], "712.00");
    EXPECT_EQ(row[captions.indexOf("TOT_GD_TRL")], "2301.00");
    EXPECT_EQ(levelGridColumnWidth(1), 90);
    EXPECT_EQ(levelGridColumnWidth(4), 100);
    EXPECT_EQ(levelGridColumnWidth(13), 200);
    EXPECT_EQ(levelGridColumnWidth(12), 50);

    // Options: points axis, differences to the previous game, the first level, developer mode.
    struct Case {
        const char *what;
        SummaryOptions options;
        std::vector<QPointF> posbias;
        size_t games;
    };
    // Each option is set on its own copy of o, so every case differs from the base summary by one
    // setting only.
    SummaryOptions points = o, incremental = o, firstLevel = o, developer = o, normalized = o;
    points.axis = SummaryAxis::Points;
    incremental.incremental = true;
    firstLevel.firstLevelIndex = 2; // only above level 20
    developer.sid = "99";
    developer.anyParticipant = true;
    normalized.normalize = true;
    // Incremental gives the second game minus the first (39.75 - 19.75 = 20). Normalized subtracts
    // the first game's value from both games. The first-level case keeps both games but plots only
    // the level-25 one. Developer mode takes 13 ABC's level-37 game as well, despite sid 99.
    const Case cases[] = {
        {"points", points, {{100, 19.75}, {250, 39.75}}, 2},
        {"incremental", incremental, {{12, 19.75}, {25, 20}}, 2},
        {"first level 20", firstLevel, {{25, 39.75}}, 2},
        {"normalized", normalized, {{12, 0}, {25, 20}}, 2},
        {"developer", developer, {{12, 19.75}, {25, 39.75}, {37, 19.75}}, 3},
    };
    for (const Case &c : cases) {
        const SummaryResult s = summarizeGames(files, c.options);
        EXPECT_EQ(s.games.size(), c.games) << c.what;
        EXPECT_EQ(s.series[0], c.posbias) << c.what;
    }
}

TEST(SummaryMeasures, FormulaFollowsTheBiasType) {
    GameFile g = sampleGame();
    g.overallrt = 600;
    struct Case {
        const char *type;
        int flankerTrials;
        SummaryMeasures expected;
    };
    // Type 1 uses overallrt (600) minus single means: 482.25 is the sample's positive mean at k 2,
    // and 525.5 its threat mean at k 5. Type 2 compares incongruent and congruent means, whose
    // bases differ by 100 in each category. Its last value, 715 - 622, is incongruent threat at k
    // 5 minus congruent positive at k 2.
    const Case cases[] = {
        {"0", 0, {19.75, 20.5, 3, -0.75, -43.25}},
        {"1", 0, {600 - 482.25, -(600 - 525.5), 3, (600 - 482.25) + (600 - 525.5), 600 + 43.25}},
        // Flank: incongruent minus congruent, only with more than 90 flanker trials.
        {"2", 91, {100, 100, 100, 0, 715 - 622}},
        {"2", 90, {0, 0, 0, 0, 0}},
        {"7", 0, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        g.biasType = c.type;
        g.ntotflanker_CF = c.flankerTrials;
        // The IF count is zeroed on every pass, so only ntotflanker_CF decides whether the
        // 90-trial limit is passed.
        g.ntotflanker_IF = 0;
        const SummaryMeasures m = summaryMeasures(g);
        EXPECT_DOUBLE_EQ(m.posbias, c.expected.posbias) << c.type;
        EXPECT_DOUBLE_EQ(m.negbias, c.expected.negbias) << c.type;
        EXPECT_DOUBLE_EQ(m.nubias, c.expected.nubias) << c.type;
        EXPECT_DOUBLE_EQ(m.emcont, c.expected.emcont) << c.type;
        EXPECT_DOUBLE_EQ(m.totbias, c.expected.totbias) << c.type;
    }
}

// ---- Trial lines as the analysis reads them ----

TEST(GameTrialLines, FieldsSitWhereTheAnalysisReadsThem) {
    // Pinning the seed makes the game's random choices repeat from run to run. It is released once
    // the two answers are recorded, so later tests are unaffected.
    pinSeed(99);
    ScopedVirtualClock clock;
    at::Recorder rec(*clock);
    AttentionEngine e(rec, at::testContext());
    e.setDefinition(at::gameDefinition({}, "POSANSRA"));
    e.list = {at::line(1, "love", 1, 1, 1, 1), at::line(2, "war", 2, 2, 5, 2),
              at::line(3, "egg", 3, 1, 8, 1)};
    e.mutableState().breakMode = false;
    ASSERT_EQ(e.startGame(), "");
    // The delays 412 and 377 come back as the reaction time in field 27, one per line. Field 26
    // counts the trials from 1.
    rec.pressAfter(e, 412, 1);
    rec.pressAfter(e, 377, 2);
    unpinSeed();
    ASSERT_EQ(rec.lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QStringList plain = rec.lines[i].split(',');
        // The plain comma split gives the reference count. The analysis's own splitter must give
        // the same 79 fields, and fields 17 and 47 to 49 must match the plain split's values at
        // those positions.
        ASSERT_EQ(plain.size(), 79);
        analysis::Fields f;
        f.split(rec.lines[i]);
        EXPECT_EQ(f.size(), 79) << "no empty field shifts the analysis's positions";
        EXPECT_EQ(f[0].toString(), QString::number(i + 1));
        EXPECT_EQ(f[1].toString(), "12");
        EXPECT_EQ(f[2].toString(), "ABC");
        EXPECT_EQ(f[3].toString(), "3");
        EXPECT_EQ(f[4].toString(), "13/12/2026 15:30:00");
        EXPECT_GT(f[5].toString().toDouble(), 11); // the analysis counts lines of versions above 11
        EXPECT_EQ(f[6].toString(), "POSANSRA");
        EXPECT_EQ(f[15].toString(), QString::number(e.state().level));
        EXPECT_EQ(f[17].toString(), plain[17]);
        EXPECT_EQ(f[26].toString(), QString::number(i + 1));
        EXPECT_EQ(f[27].toString(), i == 0 ? "412" : "377");
        EXPECT_EQ(f[47].toString(), plain[47]);
        EXPECT_EQ(f[48].toString(), plain[48]);
        EXPECT_EQ(f[49].toString(), plain[49]);
        bool number = false;
        f[47].toString().toDouble(&number);
        EXPECT_TRUE(number) << "negative bias is a number";
    }
}

// ---- Exchange with the test SSH server ----

namespace {

class GameExchange : public vt::HomeTest {
  protected:
    // The server folder is created only after the server check, and SetUp stops at once if that
    // folder could not be made.
    void SetUp() override {
        REQUIRE_SSH_SERVER();
        folder_.emplace();
        ASSERT_TRUE(folder_->made().ok()) << folder_->made().message;
    }
    static upload::Target target() { return gametest::target(); }
    // Maps a file name on the server to the path where the test can see that file locally, so
    // uploads can be checked without another connection.
    QString remote(const QString &name) const { return folder_->local(name); }
    std::optional<gametest::ServerGameFolder> folder_;
};

} // namespace

TEST_F(GameExchange, UploadThenDownloadBringsBackOnlyThisParticipantsGames) {
    const GameFile g = sampleGame();
    const QString path =
        automaticGameFileName(home.file("out"), g, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    QDir().mkpath(home.file("out"));
    ASSERT_TRUE(writeGameFile(path, g));
    const auto up = uploadGame(target(), path);
    ASSERT_TRUE(up.ok()) << upload::outcomeName(up.outcome) << ": " << up.message;
    // The uploaded file must exist under its own name in the server's folder.
    ASSERT_TRUE(QFileInfo::exists(remote(QFileInfo(path).fileName())));
    // The server's copy was checked against the local file, not taken on the tool's word.
    EXPECT_TRUE(up.message.contains(QStringLiteral("matches (%1 bytes)").arg(QFileInfo(path).size())))
        << up.message;

    // Another participant's file beside it on the server.
    const QString other = home.file("out/13ABC_x.cgm");
    ASSERT_TRUE(writeGameFile(other, sampleGame("13", "ABC")));
    ASSERT_TRUE(uploadGame(target(), other).ok());

    // Only 12 ABC's file comes back. The 13 ABC file uploaded beside it must not be among the
    // files taken.
    const DownloadReport d = downloadGames(target(), "12", "ABC", home.file("downloads"));
    ASSERT_TRUE(d.result.ok()) << d.result.message;
    EXPECT_EQ(d.files, QStringList{QFileInfo(path).fileName()});
    // The listing includes hidden entries and folders, so a leftover staging folder or a stray
    // file would show up here.
    EXPECT_EQ(QDir(d.folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              d.files)
        << "the staging folder is gone and nothing else landed";
    const DecodedGame back = readGameFile(QDir(d.folder).filePath(d.files.value(0)));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(gameFileLines(back.game), gameFileLines(g));

    // No file of this participant: reported as failed, nothing taken.
    const DownloadReport none = downloadGames(target(), "77", "XYZ", home.file("downloads2"));
    EXPECT_FALSE(none.result.ok());
    EXPECT_TRUE(none.files.isEmpty());

    // A code that would widen the server's file pattern is refused before anything runs.
    const DownloadReport wild = downloadGames(target(), "1*", "ABC", home.file("downloads3"));
    EXPECT_EQ(wild.result.outcome, upload::Outcome::InvalidTarget);
}

TEST_F(GameExchange, WrongHostKeyOrStoppedServerIsReportedAsFailed) {
    // Listening and then closing frees a local port that nothing answers on, so a connection to it
    // fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int stoppedPort = probe.serverPort();
    probe.close();

    const QString path = home.file("12ABC_k.cgm");
    ASSERT_TRUE(writeGameFile(path, sampleGame()));
    struct Case {
        const char *what;
        std::function<void(upload::Target &)> change;
        upload::Outcome outcome;
    };
    const Case cases[] = {
        {"wrong host key",
         [](upload::Target &t) { t.hostKeys = {"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}; },
         upload::Outcome::HostKeyRejected},
        {"stopped server", [&](upload::Target &t) { t.port = stoppedPort; }, upload::Outcome::Unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        upload::Target t = target();
        c.change(t);
        const auto up = uploadGame(t, path);
        EXPECT_EQ(up.outcome, c.outcome) << up.message;
        // Neither failure may leave a copy on the server.
        EXPECT_FALSE(QFileInfo::exists(remote("12ABC_k.cgm")));
        const DownloadReport d =
            downloadGames(t, "12", "ABC", home.file(QStringLiteral("dl-%1").arg(c.what)));
        EXPECT_EQ(d.result.outcome, c.outcome) << d.result.message;
        EXPECT_TRUE(d.files.isEmpty());
    }
}

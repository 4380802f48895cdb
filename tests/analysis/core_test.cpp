// The analysis core: summaries, saving, flushing, batches and file discovery.
#include "analysis/analysiscore.h"
#include "fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::analysis;
using namespace vesk::test;

namespace {

// Fixed instant handed to every core through optionsIn. The timestamp in saved file names is
// therefore a known string, and two saves in a row fall in the same second.
const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 4, 5));

// Builds options for one core: the data type (Txt unless given), the folder that saved files go
// to, and a clock that always returns kNow.
AnalysisOptions optionsIn(const QString &dir, DataType type = DataType::Txt) {
    AnalysisOptions o;
    o.type = type;
    o.outputDir = dir;
    // The core asks this callback for the time instead of reading the system clock, which lets the
    // Saving tests spell out exact file names.
    o.now = [] { return kNow; };
    return o;
}

// Every line gets a CR LF end, the last one included, so a list of n lines is read back as n lines
// with no trailing partial line.
QString joinCrLf(const QStringList &lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Sets only the fields that the dot-probe tests vary; the participant fields are left to DpTrial's
// defaults.
DpTrial dp(const char *date, int ftype, int top, int foe, int resp, const char *rt) {
    DpTrial t;
    t.date = QString::fromLatin1(date);
    t.ftype = ftype;
    t.top = top;
    t.foe = foe;
    t.resp = resp;
    t.rt = QString::fromLatin1(rt);
    return t;
}

// Two sessions: the first scores 6 of 7 with mean U 500 and mean UU 300 (the
// reaction times 100 and 2000 are outside the open window); the second's first
// trial counts but is not scored.
QStringList twoDotProbeSessions(const QString &study, const QString &version) {
    // The date field splits the ten trials into sessions: seven carry d1 and three carry d2, which
    // gives the trial counts 7 and 3 in the expected summaries. Session 1's 6 of 7 is 85.7 %,
    // printed as 86, and 500 − 300 gives its bias of 200.
    const char *d1 = "05/03/2018 14:07:09", *d2 = "06/03/2018 10:00:00";
    QList<DpTrial> trials = {
        dp(d1, 3, 2, 1, 2, "400"),  dp(d1, 2, 1, 2, 1, "300"),  dp(d1, 3, 1, 1, 2, "500"),
        dp(d1, 4, 1, 1, 2, "600"),  dp(d1, 2, 1, 1, 1, "450"),  dp(d1, 2, 1, 1, 2, "100"),
        dp(d1, 2, 1, 1, 2, "2000"), dp(d2, 3, 2, 1, 2, "1000"), dp(d2, 2, 1, 1, 1, "300"),
        dp(d2, 4, 1, 2, 1, "250"),
    };
    QStringList lines;
    int n = 0;
    // Numbers the trials 1 to 10 in file order and stamps each with the study and version under
    // test. The study decides whether the lines land in the faces or the words table, and the
    // version decides whether faces are summarised.
    for (DpTrial &t : trials) {
        t.num = ++n;
        t.study = study;
        t.version = version;
        lines << t.text();
    }
    return lines;
}

TEST(DotProbeSummary, OneLinePerSessionWithAccuracyAndBias) {
    QTemporaryDir out;
    // Each study gets a fresh core, so the two runs share only the output folder and cannot see
    // each other's sessions.
    for (const QString &study : {QStringLiteral("DPTRAINN"), QStringLiteral("IDEODP")}) {
        AnalysisCore core(optionsIn(out.path()));
        core.parseText(QStringLiteral("a.txt"),
                       joinCrLf(twoDotProbeSessions(study, QStringLiteral("15.56"))));
        // DPTRAINN trials are expected in the faces table and IDEODP trials in the words table,
        // each table with its own header.
        const QStringList summary = study == u"IDEODP" ? core.wordsSummary() : core.facesSummary();
        const QStringList expected = {
            study == u"IDEODP" ? DotProbeSummary::wordsHeader() : DotProbeSummary::facesHeader(),
            QStringLiteral("1,12345678,ABC,7,05/03/201,86,200"),
            // Closed at the end of the file for faces and (unlike before) words.
            QStringLiteral("2,12345678,ABC,3,06/03/201,33,250"),
        };
        EXPECT_EQ(summary, expected) << qPrintable(study);
        // All ten trials stay in the text, including the two whose reaction times fall outside the
        // window and so are not scored.
        EXPECT_EQ(core.text(study == u"IDEODP" ? Kind::Words : Kind::Faces).lines, 10);
        // charts[0] holds the trial count per session, charts[1] the unrounded accuracy and
        // charts[2] the bias, each point keyed by session number.
        const auto &charts = core.charts().charts;
        ASSERT_EQ(charts[0].size(), 3u) << "two sessions and the gap after the file";
        EXPECT_EQ(charts[0][1], QPointF(2, 3));
        // The chart keeps the exact percentage 6/7 × 100 = 85.714…, while the summary line rounds
        // it to 86.
        EXPECT_NEAR(charts[1][0].y(), 600.0 / 7, 1e-9);
        EXPECT_EQ(charts[2][1], QPointF(2, 250));
        EXPECT_TRUE(std::isnan(charts[0][2].x()));
    }
}

TEST(DotProbeSummary, FacesFromVersion11AreListedButNotSummarised) {
    QTemporaryDir out;
    AnalysisCore core(optionsIn(out.path()));
    core.parseText(QStringLiteral("a.txt"),
                   joinCrLf(twoDotProbeSessions(QStringLiteral("DPTRAINN"), QStringLiteral("11"))));
    // With version 11 the ten faces trials are still written to the text, but the summary holds
    // only its header.
    EXPECT_EQ(core.text(Kind::Faces).lines, 10);
    EXPECT_EQ(core.facesSummary(), QStringList{DotProbeSummary::facesHeader()});
    // Words count whatever the version.
    core.parseText(QStringLiteral("b.txt"),
                   joinCrLf(twoDotProbeSessions(QStringLiteral("IDEODP2"), QStringLiteral("11"))));
    // The result is the header plus two session lines. The second file is parsed into the same
    // core without clearing it, and its words summary is unaffected by the version.
    EXPECT_EQ(core.wordsSummary().size(), 3);
}

// Builds one attention-game line from date, ntot, level and neg. neg defaults to -12.50, the value
// that every expected summary and bias point shows.
QString ansLine(const char *date, const char *ntot, const char *level, const char *neg = "-12.50") {
    AnsTrial t;
    t.date = QString::fromLatin1(date);
    t.ntot = QString::fromLatin1(ntot);
    t.level = QString::fromLatin1(level);
    t.neg = QString::fromLatin1(neg);
    return t.text();
}

TEST(AttentionSummary, LastLineOfEverySessionAndChartsFromLevel30) {
    // The first three lines share a day and make up session 1, whose summary line is taken from
    // the last of them (ntot 12, level 31). The next day's line forms session 2 on its own.
    const QString text = joinCrLf({
        ansLine("05/03/2018 14:07:09", "10", "25"),
        ansLine("05/03/2018 14:07:19", "11", "31", "-999"),
        ansLine("05/03/2018 14:07:29", "12", "31"),
        ansLine("06/03/2018 09:00:00", "13", "32"),
    });
    QTemporaryDir out;
    // The same text is parsed twice, with attention plotting off and then on; the summaries must
    // come out the same either way.
    for (bool plot : {false, true}) {
        AnalysisOptions o = optionsIn(out.path());
        o.plotAttention = plot;
        AnalysisCore core(o);
        core.parseText(QStringLiteral("g.txt"), text);
        EXPECT_EQ(
            core.ansSummary(),
            (QStringList{AttentionSummary::header(),
                         "1,12345678,ABC,05/03/2018 14:07:29,15.56,POSANSRA,12,31,0.92,20.25,3.00,-12.50",
                         "2,12345678,ABC,06/03/2018 09:00:00,15.56,POSANSRA,13,32,0.92,20.25,3.00,-12.50"}));
        // The identity is built from the lines' participant fields, joined with " , ".
        EXPECT_EQ(core.identity(), QStringLiteral("12345678 , ABC"));
        const ChartData &c = core.charts();
        if (!plot) {
            // With plotAttention off, no chart points are made at all.
            EXPECT_TRUE(c.empty());
            continue;
        }
        // Level 25 and the unknown bias give no point; the gap closes the file.
        ASSERT_EQ(c.charts[0].size(), 3u);
        // Points use ntot as x. The first point comes from the third line (ntot 12), because the
        // first two lines give none.
        EXPECT_EQ(c.charts[0][0], QPointF(12, 20.25));
        EXPECT_EQ(c.charts[1][1], QPointF(13, 3));
        EXPECT_EQ(c.charts[2][0], QPointF(12, -12.5));
        // c.level plots level against ntot; its second point is the next-day line at level 32.
        EXPECT_EQ(c.level[1], QPointF(13, 32));
    }
}

TEST(Summaries, NonNumericFieldSkipsTheLineAndIsReported) {
    QStringList lines = twoDotProbeSessions(QStringLiteral("DPTRAINN"), QStringLiteral("15.56"));
    DpTrial badRt = dp("05/03/2018 14:07:09", 3, 2, 1, 2, "fast");
    badRt.num = 99;
    lines.insert(1, badRt.text());
    AnsTrial badVersion;
    badVersion.version = QStringLiteral("v15");
    lines << badVersion.text();

    QTemporaryDir out;
    AnalysisCore core(optionsIn(out.path()));
    core.parseText(QStringLiteral("bad.txt"), joinCrLf(lines));
    // The bad trial is kept in its text but left out of the session: same summary as without it.
    EXPECT_EQ(core.text(Kind::Faces).lines, 11);
    EXPECT_EQ(core.facesSummary().value(1), QStringLiteral("1,12345678,ABC,7,05/03/201,86,200"));
    // Problems are listed in file order, each prefixed with the file name and the 1-based line
    // number.
    ASSERT_EQ(core.problems().size(), 2);
    EXPECT_TRUE(core.problems()[0].startsWith(QStringLiteral("bad.txt:2: ")))
        << qPrintable(core.problems()[0]);
    EXPECT_TRUE(core.problems()[0].contains(QStringLiteral("rtime")));
    EXPECT_TRUE(core.problems()[1].startsWith(QStringLiteral("bad.txt:12: ")));
    EXPECT_TRUE(core.problems()[1].contains(QStringLiteral("version")));

    // A file name holding place markers is given whole.
    AnalysisCore named(optionsIn(out.path()));
    // The name holds %1 and %2, and the expected message shows them untouched, so the name is not
    // itself expanded as a template when the message is put together.
    named.parseText(QStringLiteral("p%1q%2.txt"), joinCrLf(lines));
    ASSERT_EQ(named.problems().size(), 2);
    EXPECT_TRUE(named.problems()[0].startsWith(QStringLiteral("p%1q%2.txt:2: left out of the ")))
        << qPrintable(named.problems()[0]);
}

TEST(Summaries, TestParticipantLeavesNothing) {
    DpTrial t;
    // Lines carrying sid 78166617 and sida VOZ are expected to leave every table empty and the
    // summaries at their headers. This holds whether the line is dot-probe, attention or a plain
    // 20-field line.
    t.sid = QStringLiteral("78166617");
    t.sida = QStringLiteral("VOZ");
    AnsTrial a;
    a.sid = t.sid;
    a.sida = t.sida;
    QTemporaryDir out;
    AnalysisCore core(optionsIn(out.path()));
    core.parseText(QStringLiteral("t.txt"),
                   joinCrLf({t.text(), a.text(), lineOf(20, {{1, "78166617"}, {2, "VOZ"}})}));
    // kinds() lists every table; the tab name is printed when one of them is not empty.
    for (const KindInfo &k : kinds())
        EXPECT_EQ(core.text(k.kind).lines, 0) << k.tab;
    EXPECT_EQ(core.facesSummary().size(), 1);
    EXPECT_EQ(core.ansSummary().size(), 1);
}

// Names of the plain files directly in dir, sorted by name; subfolders are not entered.
QStringList filesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

TEST(Saving, AllFilesEveryTimeAndTwoSavesInOneSecondKeepBoth) {
    QTemporaryDir out;
    AnalysisOptions o = optionsIn(out.path());
    // largest adds the prefix largest_ to each saved name.
    o.largest = true;
    AnalysisCore core(o);
    core.parseText(QStringLiteral("a.txt"), joinCrLf({DpTrial().text()}));
    // Two saves in a row under the frozen clock. Each one writes the full set of kKindCount texts
    // plus three more files.
    const QStringList first = core.save();
    const QStringList second = core.save();
    EXPECT_EQ(first.size(), kKindCount + 3);
    EXPECT_EQ(second.size(), kKindCount + 3);
    EXPECT_EQ(filesIn(out.path()).size(), 2 * (kKindCount + 3));
    EXPECT_EQ(QFileInfo(first[0]).fileName(), QStringLiteral("largest_Faces_13_12_2026 15_04_05.csv"));
    // The second name collides with the first, so _2 is put before the extension and the first
    // file is left as it was.
    EXPECT_EQ(QFileInfo(second[0]).fileName(), QStringLiteral("largest_Faces_13_12_2026 15_04_05_2.csv"));
    EXPECT_EQ(readFile(first[0]), readFile(second[0]));
    EXPECT_EQ(readFile(first[0]), (DpTrial().text() + QStringLiteral("\r\n")).toUtf8());
    // first[4] is the Assess text; with no Assess lines it holds just its header line.
    EXPECT_EQ(readFile(first[4]), QByteArray("Session,sidn, sida,\r\n")); // "Assess_"
    // first[5] has no lines and no header, yet it is still written, as an empty file.
    EXPECT_EQ(readFile(first[5]), QByteArray());                          // empty texts are written too
}

// A large analysis flushes every 300,000 lines, into the same files: one file per
// table, named once, with its header once.
TEST(Saving, The300001stLineSavesAndEmptiesEveryText) {
    // The input has 300,002 lines: 300,001 trials and the other line. After parsing there has been
    // one flush and Faces holds one line, so the flush took the first 300,001 lines and left only
    // the last trial.
    QTemporaryDir out;
    AnalysisCore core(optionsIn(out.path()));
    QString text;
    // About 90 characters per line are reserved up front, so the 300,001 appends do not keep
    // reallocating.
    text.reserve(300001 * 90);
    DpTrial t;
    // A 10-field line that the test later finds in the Assess file. It is put in after trial 1000,
    // so it is flushed long before the end.
    const QString other = lineOf(10, {{1, "12345678"}});
    for (int i = 1; i <= 300001; ++i) {
        t.num = i;
        text += t.text() + QStringLiteral("\r\n");
        if (i == 1000) text += other + QStringLiteral("\r\n");
    }
    core.parseText(QStringLiteral("big.txt"), text);
    EXPECT_EQ(core.flushCount(), 1);
    EXPECT_EQ(core.text(Kind::Faces).lines, 1);
    EXPECT_EQ(core.text(Kind::Assess).lines, 0);
    // This save appends to the files that the flush opened rather than starting new ones.
    core.save();

    EXPECT_EQ(filesIn(out.path()).size(), kKindCount + 3) << "one file per table";
    EXPECT_EQ(core.savedFiles().size(), kKindCount + 3);
    const QByteArray faces = readFile(out.filePath(QStringLiteral("Faces_13_12_2026 15_04_05.csv")));
    // All 300,001 trials reach the one Faces file, both the flushed ones and the one written by
    // save, with the last trial at the end.
    EXPECT_EQ(faces.count("\r\n"), 300001);
    t.num = 300001;
    EXPECT_TRUE(faces.endsWith((t.text() + QStringLiteral("\r\n")).toUtf8()));
    const QByteArray assess = readFile(out.filePath(QStringLiteral("Assess_13_12_2026 15_04_05.csv")));
    EXPECT_EQ(assess.count(other.toUtf8()), 1);
    EXPECT_EQ(assess.count("Session,sidn, sida,"), 1) << "the header once";
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("Faces_sessions_13_12_2026 15_04_05.csv")))
                  .count(DotProbeSummary::facesHeader().toUtf8()),
              1);

    // The next analysis names its own files.
    core.clear();
    core.parseText(QStringLiteral("small.txt"), t.text() + QStringLiteral("\r\n"));
    core.save();
    EXPECT_EQ(filesIn(out.path()).size(), 2 * (kKindCount + 3));
}

// Matching is expected to be recursive, the extension is compared without regard to case, cdatx
// does not count, and the result comes back sorted by path.
TEST(Discovery, RecursiveCaseInsensitiveNoLinksEachFileOnce) {
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath(QStringLiteral("b/deeper"));
    d.mkpath(QStringLiteral("a"));
    writeFile(d.filePath(QStringLiteral("z.CDAT")), "x");
    writeFile(d.filePath(QStringLiteral("a/one.cdat")), "x");
    writeFile(d.filePath(QStringLiteral("a/notes.txt")), "x");
    writeFile(d.filePath(QStringLiteral("b/deeper/two.Cdat")), "x");
    writeFile(d.filePath(QStringLiteral("b/x.cdatx")), "x");
    // A link back to the top would loop; a link to a file would list it twice.
    QFile::link(dir.path(), d.filePath(QStringLiteral("b/loop")));
    QFile::link(d.filePath(QStringLiteral("z.CDAT")), d.filePath(QStringLiteral("b/alias.cdat")));

    QStringList links;
    // The third argument collects the links met on the way; they are left out of the result.
    const QStringList found = findDataFiles(dir.path(), QStringLiteral("cdat"), &links);
    QStringList rel;
    for (const QString &f : found)
        rel << d.relativeFilePath(f);
    EXPECT_EQ(rel, (QStringList{"a/one.cdat", "b/deeper/two.Cdat", "z.CDAT"}));
    // The links are skipped, and named.
    QStringList relLinks;
    for (const QString &l : links)
        relLinks << d.relativeFilePath(l);
    EXPECT_EQ(relLinks, (QStringList{"b/alias.cdat", "b/loop"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(findDataFiles(d.filePath(QStringLiteral("missing")), QStringLiteral("cdat")).isEmpty());
}

// Participants are keyed by the part of the name before the underscore. 100A_y (14 bytes) beats
// 100A_x (5 bytes) but takes the slot where 100A first appeared, ahead of 200B. A name without an
// underscore is kept as its own entry.
TEST(Discovery, LargestFilePerParticipantInOrderOfFirstAppearance) {
    QTemporaryDir dir;
    QDir d(dir.path());
    writeFile(d.filePath(QStringLiteral("100A_x.cdat")), "small");
    writeFile(d.filePath(QStringLiteral("200B_x.cdat")), "bb");
    writeFile(d.filePath(QStringLiteral("100A_y.cdat")), "the larger one");
    writeFile(d.filePath(QStringLiteral("nounderscore.cdat")), "n");
    const QStringList files = {d.filePath("100A_x.cdat"), d.filePath("200B_x.cdat"),
                               d.filePath("100A_y.cdat"), d.filePath("nounderscore.cdat")};
    EXPECT_EQ(largestPerParticipant(files), (QStringList{d.filePath("100A_y.cdat"), d.filePath("200B_x.cdat"),
                                                         d.filePath("nounderscore.cdat")}));
}

TEST(Batches, TestCdatsRenamesTamperedFilesAndLogsThem) {
    FixtureDecoder decoder;
    QTemporaryDir dir;
    QDir d(dir.path());
    QByteArray bad = fixtureEncode(DpTrial().text());
    // One byte of the encoded data is switched between '0' and '1', which is enough for the file
    // to be judged bad.
    bad[12] = bad[12] == '0' ? '1' : '0';
    writeFile(d.filePath("good.cdat"), fixtureEncode(DpTrial().text()));
    writeFile(d.filePath("bad.cdat"), bad);
    // Not an encoded file, so this one is bad too, and the .BADcdat name it would be renamed to is
    // already taken.
    writeFile(d.filePath("taken.cdat"), "garbage");
    writeFile(d.filePath("taken.BADcdat"), "an earlier bad file");

    AnalysisCore core(optionsIn(dir.path(), DataType::TestCdats));
    const int nBad =
        core.testCdats({d.filePath("good.cdat"), d.filePath("bad.cdat"), d.filePath("taken.cdat")});
    // Two bad files, the altered one and the garbage one; good.cdat is left in place.
    EXPECT_EQ(nBad, 2);
    ASSERT_EQ(core.log().size(), 3);
    EXPECT_EQ(core.log()[0], QStringLiteral("Good file: good.cdat"));
    // There is one log line per file, in the order the files were given.
    EXPECT_TRUE(core.log()[1].startsWith(QStringLiteral("Bad file: bad.cdat,1,")));
    EXPECT_TRUE(QFileInfo::exists(d.filePath("bad.BADcdat")));
    EXPECT_FALSE(QFileInfo::exists(d.filePath("bad.cdat")));
    // Renaming swaps the extension for .BADcdat, and the rename is reported in notices.
    EXPECT_EQ(core.notices()[0], QStringLiteral("Renamed file %1 as bad").arg(d.filePath("bad.cdat")));
    // The earlier bad file is not overwritten.
    EXPECT_TRUE(core.notices()[1].startsWith(
        QStringLiteral("Rename failed for file: %1 with error").arg(d.filePath("taken.cdat"))));
    // The rename does not replace the file already there; taken.cdat is instead reported as a
    // failed rename.
    EXPECT_EQ(readFile(d.filePath("taken.BADcdat")), QByteArray("an earlier bad file"));
    EXPECT_TRUE(QFileInfo::exists(d.filePath("good.cdat")));
}

// Files are read in the order given, so the lines of 1 come before those of 2. Their lines are
// rejoined with CR LF whatever their own line ends, and 2.cdat's last line gets a break added.
TEST(Batches, RawExportJoinsEveryDecodedLineWithCrLf) {
    FixtureDecoder decoder;
    QTemporaryDir dir;
    QDir d(dir.path());
    writeFile(d.filePath("1.cdat"), fixtureEncode(QStringLiteral("a,1\r\nb,2\r\n")));
    writeFile(d.filePath("2.cdat"), fixtureEncode(QStringLiteral("c,3\nd,4")));
    writeFile(d.filePath("3.cdat"), "not an export");
    AnalysisCore core(optionsIn(dir.path(), DataType::RawExport));
    // The return value 1 matches the one file, 3.cdat, that could not be read. That file is
    // reported in problems and adds nothing to raw.tot.
    EXPECT_EQ(core.rawExport({d.filePath("1.cdat"), d.filePath("3.cdat"), d.filePath("2.cdat")},
                             d.filePath("raw.tot")),
              1);
    EXPECT_EQ(readFile(d.filePath("raw.tot")), QByteArray("a,1\r\nb,2\r\nc,3\r\nd,4\r\n"));
    ASSERT_EQ(core.problems().size(), 1);
    EXPECT_TRUE(core.problems()[0].contains(QStringLiteral("3.cdat")));
    // The log's first line reports the elapsed time.
    EXPECT_TRUE(core.log().value(0).contains(QStringLiteral("Elapsed time")));
}

TEST(Batches, AnUnreadableFileDoesNotStopTheOthers) {
    FixtureDecoder decoder;
    QTemporaryDir dir;
    QDir d(dir.path());
    writeFile(d.filePath("1.cdat"), "tampered");
    writeFile(d.filePath("2.cdat"), fixtureEncode(DpTrial().text()));
    AnalysisCore core(optionsIn(dir.path(), DataType::ANS));
    // 1.cdat fails to decode, but analyze goes on to 2.cdat, returns 1 for the failure and still
    // saves the full set of kKindCount + 3 files.
    EXPECT_EQ(core.analyze({d.filePath("1.cdat"), d.filePath("2.cdat")}), 1);
    // Though the type is ANS, the dot-probe line still lands in the Faces table.
    EXPECT_EQ(core.text(Kind::Faces).lines, 1);
    EXPECT_TRUE(core.problems().value(0).contains(QStringLiteral("not an export file")));
    EXPECT_EQ(core.savedFiles().size(), kKindCount + 3);
}

TEST(OldFiles, OldDotProbeSessionsOf160TrialsEvery163Lines) {
    QStringList lines;
    // Each session is 163 lines: 160 trials followed by three separator lines, with one date per
    // session. In session 1, 120 of 160 correct gives the 0.75 expected below.
    for (int j = 0; j < 2; ++j) {
        for (int w = 0; w < 163; ++w) {
            DpTrial t;
            t.date = QStringLiteral("0%1/01/2010 10:00:00").arg(j + 1);
            t.resp = (j == 0 && w < 40) ? 1 : 2; // session 1: 120 of 160 correct, session 2: all
            lines << (w < 160 ? t.text() : QStringLiteral("separator"));
        }
    }
    QTemporaryDir dir;
    writeFile(dir.filePath("old.txt"), joinCrLf(lines).toUtf8());
    AnalysisOptions o = optionsIn(dir.path(), DataType::CdatDp);
    o.decrypted = true;
    AnalysisCore core(o);
    ASSERT_TRUE(core.oldDotProbe(dir.filePath("old.txt")));
    EXPECT_EQ(core.facesSummary().mid(1),
              (QStringList{"Date: 01/01/2010 10:00:00;   Accuracy for session 1  :  0.75",
                           "Date: 02/01/2010 10:00:00;   Accuracy for session 2  :  1"}));
    // 320 lines: both sessions' 160 trials, without the six separator lines.
    EXPECT_EQ(core.text(Kind::Faces).lines, 320);
}

TEST(OldFiles, MobileFilesDecodeAsTheirTypeSays) {
    QTemporaryDir dir;
    // Holds a line broken in two (br / oken), a blank line and a junk line, so that the raw and
    // cleaned views differ.
    const QString plain = QStringLiteral("Results:\n1,2,3,br\noken\n\njunk line\n22,x\n");
    writeFile(dir.filePath("m.cgmm"), plain.toUtf8().toBase64());
    // Each non-empty line is its own base64 text; the blank line between them gives no output.
    writeFile(dir.filePath("m.cgm2"), QByteArray("aGVsbG8=\n\nd29ybGQ=\n"));
    // CgmmRaw shows the decoded text unchanged. CgmmClean rejoins br and oken, keeps the blank
    // line and drops the junk line.
    struct Case {
        DataType type;
        const char *file;
        QString shown;
    } cases[] = {
        {DataType::CgmmRaw, "m.cgmm", plain},
        {DataType::CgmmClean, "m.cgmm", QStringLiteral("Results:\n1,2,3,broken\n\n22,x\n")},
        {DataType::Cgm2, "m.cgm2", QStringLiteral("hello\nworld\n")},
    };
    for (const Case &c : cases) {
        AnalysisCore core(optionsIn(dir.path(), c.type));
        QString shown, error;
        ASSERT_TRUE(core.mobileText(dir.filePath(c.file), shown, error)) << qPrintable(error);
        EXPECT_EQ(shown, c.shown) << int(c.type);
    }
    // Not base64, so mobileText returns false and fills error.
    writeFile(dir.filePath("bad.cgm2"), QByteArray("***\n"));
    AnalysisCore core(optionsIn(dir.path(), DataType::Cgm2));
    QString shown, error;
    EXPECT_FALSE(core.mobileText(dir.filePath("bad.cgm2"), shown, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

// Two cores get the same data: one reads the file block by block and one is handed the whole text.
// Every table, both summaries and the start of the first debug entry must come out the same.
TEST(Streaming, AFileReadInBlocksGivesWhatTheWholeTextGives) {
    // Lines of every kind, one of them long, non-ASCII text, CR LF and LF ends,
    // and a last line without a line break, over several read blocks.
    QStringList lines;
    DpTrial faces;
    AnsTrial game;
    qsizetype size = 0;
    // The loop runs until about three read blocks of text have been built, so that lines are cut
    // across block edges.
    for (int i = 0; size < 3 * AnalysisCore::kReadBlock; ++i) {
        faces.num = game.num = i + 1;
        // The day steps every 5000 iterations and wraps after 28, spreading the trials over many
        // dates.
        faces.date = QStringLiteral("%1/03/2018 14:07:09").arg(1 + i / 5000 % 28, 2, 10, QLatin1Char('0'));
        lines << faces.text() << game.text()
              << QStringLiteral("%1,12345678,ABC,1,x,15.56,0,åäö ✓ words,0").arg(i);
        // A 300,000-character line is added every 7919 iterations, starting with the first.
        if (i % 7919 == 0) lines << QString(300000, QLatin1Char('z')) + QStringLiteral(",a,b,c,d,e,f");
        // Adds the length of the three lines just appended. In an iteration that adds the long
        // line, these are the long line and the two before it.
        size += lines.last().size() + lines[lines.size() - 2].size() + lines[lines.size() - 3].size();
    }
    QByteArray file;
    for (qsizetype i = 0; i < lines.size(); ++i)
        file += lines[i].toUtf8() + (i % 2 ? "\r\n" : "\n");
    // The last line has no line break, so the text left at the end of the file must still be
    // handed over.
    file += "1,12345678,ABC,1,05/03/2018 14:07:09,15.56,0,0,0,0,0,0,0,0,GAMBLE,1,2,3";
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("big.txt"));
    writeFile(path, file);

    AnalysisCore streamed(optionsIn(dir.path())), whole(optionsIn(dir.path()));
    ASSERT_TRUE(streamed.parseFile(path));
    whole.parseText(QStringLiteral("big.txt"), QString::fromUtf8(file));
    for (int k = 0; k < kKindCount; ++k) {
        EXPECT_EQ(streamed.text(Kind(k)).lines, whole.text(Kind(k)).lines) << k;
        // text is compared with == inside EXPECT_TRUE, so a mismatch reports only the kind, not
        // the huge texts.
        EXPECT_TRUE(streamed.text(Kind(k)).text == whole.text(Kind(k)).text) << k;
    }
    EXPECT_EQ(streamed.facesSummary(), whole.facesSummary());
    EXPECT_EQ(streamed.ansSummary(), whole.ansSummary());
    // Only the first two comma-separated fields of the first debug entry are compared.
    EXPECT_EQ(streamed.debugList().first().section(',', 0, 1), whole.debugList().first().section(',', 0, 1));
    // Some lines must reach the Doors table, so that table is really compared rather than being
    // empty on both sides.
    EXPECT_GT(streamed.text(Kind::Doors).lines, 0);
}

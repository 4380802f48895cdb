// The interpretation-training game file: its 81 lines, the cipher round trip with
// damaged, tampered and foreign files refused, and the exchange with the SSH
// test server; the SQL maintenance with bound values.
#include "app/settings.h"
#include "curriculum/cdatcipher.h"
#include "data/database.h"
#include "support/sshserver.h"
#include "support/testhome.h"
#include "tasks/interpretation/crtgamefile.h"
#include "tasks/interpretation/crtsql.h"
#include "tasks/interpretation/crtstore.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace vesk;

namespace {

// A mean column k holds 100 + 1.5k and a count column holds k. Every column differs from its
// neighbours, so a value read from the wrong line shows up.
crt::Game sampleGame() {
    crt::Game g;
    g.level = 4;
    g.accuracy = 0.5;
    g.ntot = 30;
    g.totpoints = 41;
    g.overallrt = 612.25;
    g.overallrt2 = 401000.5 + 1.0 / 3; // needs every digit to read back the same
    g.mythreshold = 3;
    int k = 1;
    for (const crt::StatColumn &c : crt::statColumns(g.stats)) {
        if (c.mean)
            *c.mean = 100 + k * 1.5;
        else
            *c.count = k;
        ++k;
    }
    // Three scenario lines, for pre, training and post, take the last three lines of the file.
    g.scenario = QStringList{"1,2", "3,4,5", "6"};
    return g;
}

// The five header fields become the first five lines of the file.
const crt::GameFileHeader kHeader{"12345678", "ABC", "2", "13/12/2026 15:30:00", "15.56"};

// Compares the two stats column by column through statColumns: means exactly, counts otherwise.
bool sameStats(crt::Stats a, crt::Stats b) {
    const auto x = crt::statColumns(a), y = crt::statColumns(b);
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].mean ? *x[i].mean != *y[i].mean : *x[i].count != *y[i].count) return false;
    return true;
}

} // namespace

TEST(CrtGameFile, LinesInTheirPlacesAndBack) {
    const crt::Game g = sampleGame();
    const QStringList lines = crt::gameFileLines(kHeader, g, 6);
    ASSERT_EQ(lines.size(), crt::kGameFileLines);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"12345678", "ABC", "2", "13/12/2026 15:30:00", "15.56"}));
    EXPECT_EQ(lines.mid(5, 5), (QStringList{"4", "0.5", "36", "41", "612.25"}));
    EXPECT_EQ(lines[11], "3");
    EXPECT_EQ(lines[12], QString::number(g.stats.rtY[crt::Pos])); // rtposY
    EXPECT_EQ(lines[25], QString::number(g.stats.cN[crt::Neg]));  // CnegN
    // rtposleft, rtnegleft, rtneuleft, rtnegleft, rtneuleft, rtunleft
    EXPECT_EQ(lines[33], lines[35]);
    EXPECT_EQ(lines[34], lines[36]);
    EXPECT_EQ(lines[37], QString::number(g.stats.rtLeft[crt::Un]));
    EXPECT_EQ(lines[77], QString::number(g.stats.cLeftRL[crt::Un]));
    EXPECT_EQ(lines.mid(78), (QStringList{"1,2", "3,4,5", "6"}));

    // reading takes the later copies of the repeated means
    QStringList edited = lines;
    edited[33] = "1";
    edited[34] = "2";
    edited[35] = "333";
    edited[36] = "444";
    crt::GameFile back;
    ASSERT_TRUE(crt::parseGameFileLines(edited, back));
    EXPECT_EQ(back.game.stats.rtLeft[crt::Neg], 333);
    EXPECT_EQ(back.game.stats.rtLeft[crt::Neu], 444);
    ASSERT_TRUE(crt::parseGameFileLines(lines, back));
    EXPECT_EQ(back.header.sid, "12345678");
    EXPECT_EQ(back.game.ntot, 36);
    EXPECT_EQ(back.game.totpoints, 41);
    // The sum of squares reads back bit for bit, so it must be written with full precision.
    EXPECT_EQ(back.game.overallrt2, g.overallrt2);
    EXPECT_TRUE(sameStats(back.game.stats, g.stats));
    EXPECT_EQ(back.game.scenario, g.scenario);

    // A file with one line short is refused as a whole.
    QStringList shortFile = lines.mid(0, 80);
    EXPECT_FALSE(crt::parseGameFileLines(shortFile, back));
    QStringList notNumber = lines;
    // Text where a number belongs is refused.
    notNumber[20] = "many";
    EXPECT_FALSE(crt::parseGameFileLines(notNumber, back));
}

TEST(CrtGameFile, EveryNumberIsCheckedAgainstItsFieldBeforeAnythingIsReplaced) {
    const QStringList lines = crt::gameFileLines(kHeader, sampleGame(), 0);
    struct Case {
        int line; // 0-based
        QString value;
    };
    const Case cases[] = {
        {7, "1e12"},         // ntot: once read as a wrapped negative count
        {7, "1e300"},        // ntot: once read as 0
        {7, "2147483647"},   // ntot: the export then overflowed
        {7, "-1"},           // a count below 0
        {5, "-2147483649"},  // level
        {8, "3e9"},          // points
        {11, "nan"},         // threshold
        {9, "1e13"},         // a mean beyond what an average of times can be
        {10, "-inf"},        // the sum of squares
        {20, "2.5e7"},       // a count among the statistics
        {40, "12345678901"}, // a later count
        {77, "-3"},          // the last count
        {12, "1e400"},       // a mean that is not finite
    };
    // Each case starts from a copy of this parsed file, so any change made by a failed parse would
    // show.
    crt::GameFile kept;
    ASSERT_TRUE(crt::parseGameFileLines(lines, kept));
    for (const Case &c : cases) {
        QStringList edited = lines;
        edited[c.line] = c.value;
        crt::GameFile file = kept;
        QString error;
        EXPECT_FALSE(crt::parseGameFileLines(edited, file, &error)) << c.line << " " << c.value.toStdString();
        // The message names the 1-based line number and the exact text it held.
        EXPECT_TRUE(error.contains(QString("line %1 holds \"%2\"").arg(c.line + 1).arg(c.value)))
            << error.toStdString();
        // A refused parse leaves every field of the target untouched.
        EXPECT_EQ(file.game.ntot, kept.game.ntot);
        EXPECT_TRUE(sameStats(file.game.stats, kept.game.stats));
        // Through the cipher the same message reaches the import.
        const crt::DecodedGameFile d = crt::decodeGameFile(crt::encodeGameFile(edited));
        EXPECT_EQ(d.error, error);
    }
    // The edges of the ranges are read.
    QStringList edges = lines;
    // The edge values are accepted: a count of 10 000 000 and a mean of −1e12. The case list shows
    // that 1e13 as a mean and 2.5e7 as a count are refused.
    edges[7] = "10000000";
    edges[9] = "-1e12";
    crt::GameFile file;
    ASSERT_TRUE(crt::parseGameFileLines(edges, file));
    EXPECT_EQ(file.game.ntot, 10'000'000);

    // Exporting a game whose total is at the top of an int adds without wrapping.
    crt::Game big = sampleGame();
    big.ntot = std::numeric_limits<int>::max();
    // The sum is computed without wrapping: 2147483647 + 5 is written as 2147483652.
    EXPECT_EQ(crt::gameFileLines(kHeader, big, 5)[7], "2147483652");
}

class CrtGameFileIo : public test::HomeTest {};

TEST_F(CrtGameFileIo, RoundTripAndRefusals) {
    const QStringList lines = crt::gameFileLines(kHeader, sampleGame(), 0);
    // The name is sid, sida, the time as day-month-two-digit-year_hour_minute_second, then lev_,
    // the level and _lev.icgm.
    const QString path = crt::automaticGameFileName(home.path(), "12345678", "ABC", 4,
                                                    QDateTime(QDate(2026, 12, 13), QTime(15, 30, 5)));
    EXPECT_EQ(QFileInfo(path).fileName(), "12345678ABC13-12-26_15_30_05lev_4_lev.icgm");
    ASSERT_TRUE(crt::writeGameFile(path, lines));
    const crt::DecodedGameFile d = crt::readGameFile(path);
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    EXPECT_EQ(d.file.game.level, 4);
    EXPECT_EQ(d.file.game.scenario, sampleGame().scenario);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray hex = f.readAll();
    QByteArray tampered = hex;
    const qsizetype at = tampered.size() - 10;
    // The file is hex text; switching one digit near its end between 0 and 1 must be caught.
    tampered[at] = tampered[at] == '0' ? '1' : '0';
    struct Case {
        const char *name;
        QByteArray text;
        QString passphrase;
    } refused[] = {
        {"tampered", tampered, crt::gamePassphrase()},
        {"truncated", hex.left(hex.size() / 2), crt::gamePassphrase()},
        {"another pass phrase", crt::encodeGameFile(lines, "not the game phrase"), crt::gamePassphrase()},
        {"not a game file", QByteArray("hello"), crt::gamePassphrase()},
        {"too few lines", crt::encodeGameFile(lines.mid(0, 40)), crt::gamePassphrase()},
    };
    // Each damaged, foreign or short text must fail to decode.
    for (const Case &c : refused)
        EXPECT_FALSE(crt::decodeGameFile(c.text, c.passphrase).ok()) << c.name;
    // the pass phrase is a setting
    setSetting("interpretation/gamepassphrase", "our own phrase");
    EXPECT_FALSE(crt::readGameFile(path).ok());
    EXPECT_TRUE(crt::readGameFile(path, "gorm").ok());
    // A sid containing '*' gives an empty path instead of a file name.
    EXPECT_TRUE(
        crt::automaticGameFileName(home.path(), "1*", "ABC", 1, QDateTime::currentDateTime()).isEmpty());
}

TEST_F(CrtGameFileIo, SentenceMaintenanceBindsItsValues) {
    db::Database database;
    database.setFileName(home.file("plain.db"));
    ASSERT_TRUE(database.connect(true));
    // The text of row 4 holds quotes that would change a statement if pasted into it. Bound values
    // keep it as plain data.
    ASSERT_TRUE(
        database.exec("CREATE TABLE CRT (ID integer, STYPE text, STYPEN integer); "
                      "INSERT INTO CRT VALUES (1, 'Prac', 0), (2, 'SP', 2), (3, 'x', 4), "
                      "(4, 'x'' OR ''1''=''1', 9), (5, 'NEUT', 12); CREATE TABLE other (a integer);"));
    const auto ids = [&] {
        QStringList out;
        db::Statement st(database, "SELECT ID FROM CRT ORDER BY ID");
        while (st.next())
            out << st.value(0).toString();
        return out.join(',');
    };
    const QStringList cats = crt::sentenceCategories();
    // The Practice category removes only row 1.
    ASSERT_TRUE(crt::dropSentences(database, int(cats.indexOf("Practice"))));
    EXPECT_EQ(ids(), "2,3,4,5");
    // The OCD range removes STYPEN 4 and 9 (IDs 3 and 4) and keeps 2 and 12.
    ASSERT_TRUE(crt::dropSentences(database, int(cats.indexOf("OCD")))); // numbers 3 to 9
    EXPECT_EQ(ids(), "2,5");
    EXPECT_EQ(crt::addDialogTitle(int(cats.indexOf("Neutral"))), "Load neutral sentences");

    // The name with the extra statement is looked up as one table name, so the table CRT survives.
    EXPECT_EQ(crt::dropTable(database, "other; DROP TABLE CRT"), crt::DropTable::Missing);
    EXPECT_EQ(ids(), "2,5");
    // The table is dropped once; after that it is missing.
    EXPECT_EQ(crt::dropTable(database, "other"), crt::DropTable::Dropped);
    EXPECT_EQ(crt::dropTable(database, "other"), crt::DropTable::Missing);
    EXPECT_TRUE(crt::executeScript(database, "DELETE FROM CRT WHERE ID = 2;"));
    EXPECT_EQ(ids(), "5");
    QString error;
    // A failing script returns false and fills the error text.
    EXPECT_FALSE(crt::executeScript(database, "DELETE FROM nowhere", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CrtGameFileIo, TypedQueriesShowTheirLastRowsAndStopAtAnError) {
    db::Database database;
    database.setFileName(home.file("query.db"));
    ASSERT_TRUE(database.connect(true));
    ASSERT_TRUE(database.exec("CREATE TABLE CRT (ID integer, AMBIG text, SOA real, REC blob)"));

    // The result holds the last SELECT only: its columns and rows, not those of the earlier
    // one-column SELECT. The trailing comment is accepted.
    crt::QueryResult r =
        crt::runQuery(database, "INSERT INTO CRT VALUES (1, 'one, two', 2.5, x'00ff'); "
                                "INSERT INTO CRT VALUES (2, NULL, 3, NULL);\n"
                                "SELECT ID FROM CRT; SELECT * FROM CRT ORDER BY ID; -- done");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.columns, (QStringList{"ID", "AMBIG", "SOA", "REC"}));
    ASSERT_EQ(r.rows.size(), 2u);
    // An integer comes back as qint64 and a blob as the text (BLOB); a NULL stays null.
    EXPECT_EQ(r.rows[0], (QVariantList{qint64(1), "one, two", 2.5, "(BLOB)"}));
    EXPECT_TRUE(r.rows[1][1].isNull());
    // Only the two INSERTs count as changes.
    EXPECT_EQ(r.changes, 2);

    // the cap keeps the first rows; a failing statement stops the rest
    r = crt::runQuery(database, "SELECT ID FROM CRT ORDER BY ID", 1);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.rows, (std::vector<QVariantList>{{qint64(1)}}));
    // The first DELETE runs, the bad SELECT stops the script, and the last DELETE never runs: 2
    // rows become 1.
    r = crt::runQuery(database, "DELETE FROM CRT WHERE ID = 1; SELECT nothing FROM nowhere; DELETE FROM CRT");
    EXPECT_FALSE(r.ok());
    db::Statement count(database, "SELECT count(*) FROM CRT");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
}

TEST_F(CrtGameFileIo, RecordingsAreFoundByTheirBoundId) {
    db::Database side;
    side.setFileName(home.file("side.db"));
    ASSERT_TRUE(side.connect(true));
    // Rows 2 and 3 both answer to 12, one with an upper-case .WAV suffix.
    ASSERT_TRUE(
        side.exec("CREATE TABLE Veskwav (ID INTEGER PRIMARY KEY, WAV BLOB, fname text, Filename text); "
                  "INSERT INTO Veskwav VALUES (1, x'0102', 'a.wav', '1');"
                  "INSERT INTO Veskwav VALUES (2, x'0304', 'b.wav', '12.WAV');"
                  "INSERT INTO Veskwav VALUES (3, x'0506', 'c.wav', '12');"));
    struct Case {
        const char *id;
        QByteArray bytes;
    } cases[] = {
        {"1", QByteArray::fromHex("0102")},
        {"12", QByteArray::fromHex("0304")}, // the first row in table order, with or without ".wav"
        {"2", {}},
        {"1' OR '1'='1", {}},
        {"", {}},
    };
    // The id must match a whole name: 2 does not find 12. Quote text and an empty id find nothing.
    for (const Case &c : cases)
        EXPECT_EQ(crt::findRecording(side, c.id).bytes, c.bytes) << c.id;
    EXPECT_EQ(crt::findRecording(side, "1").name, "a.wav");
}

// ---- Exchange with the SSH test server ----

TEST_F(CrtGameFileIo, UploadAndDownloadOnlyThisParticipantsGames) {
    const test::SshServer &server = test::sshServer();
    // A server that could not start skips the test for a normal user but fails it when run as
    // root.
    if (!server.error.isEmpty()) {
        if (geteuid() != 0) GTEST_SKIP() << server.error.toStdString();
        FAIL() << server.error.toStdString();
    }
    upload::Target target;
    target.server = "127.0.0.1";
    target.port = server.port;
    target.account = {server.user, server.password};
    target.hostKeys = {server.hostKey};
    target.timeoutMs = 20000;
    // A random folder keeps runs apart; Cleanup removes it on the server side when the test ends,
    // even after a failed assertion.
    const QString folder = "I" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    setSetting("interpretation/serverfolder", folder);
    ASSERT_TRUE(upload::runRemote(target, {"mkdir", folder}).ok());
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{QDir(server.home).filePath(folder)};

    QDir().mkpath(home.file("out"));
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 0));
    // The two files differ only in sid and level, so only the name can tell them apart.
    const QString mine = crt::automaticGameFileName(home.file("out"), "12345678", "ABC", 4, when);
    const QString theirs = crt::automaticGameFileName(home.file("out"), "12345679", "ABC", 2, when);
    ASSERT_TRUE(crt::writeGameFile(mine, crt::gameFileLines(kHeader, sampleGame(), 0)));
    ASSERT_TRUE(crt::writeGameFile(theirs, crt::gameFileLines(kHeader, sampleGame(), 0)));
    for (const QString &p : {mine, theirs}) {
        const upload::Result up = crt::uploadGame(target, p);
        ASSERT_TRUE(up.ok()) << up.message.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(server.home).filePath(folder + "/" + QFileInfo(mine).fileName())));

    // Download takes only the files named for this sid and sida; the target folder holds nothing
    // else.
    const crt::DownloadReport d = crt::downloadGames(target, "12345678", "ABC", home.file("in"));
    ASSERT_TRUE(d.result.ok()) << d.result.message.toStdString();
    EXPECT_EQ(d.files, QStringList{QFileInfo(mine).fileName()});
    EXPECT_EQ(QDir(home.file("in")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              d.files);
    // The downloaded copy still decodes.
    EXPECT_TRUE(crt::readGameFile(QDir(home.file("in")).filePath(d.files.value(0))).ok());

    // A pinned host key that does not match the server makes the upload fail.
    target.hostKeys = {"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
    EXPECT_FALSE(crt::uploadGame(target, mine).ok()); // a changed host key refuses the transfer
}

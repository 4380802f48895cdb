/*
 * Pins the export's text layer and its file writing. EncryptStr and DecryptStr turn a line into
 * upper-case hex under a 16-bit key, and formatValue renders one value by column type or omits it.
 * buildInnerText joins an ExportData's tables into CR LF lines, ending with REGS and the
 * enciphered registrations. cdatFileName names the file, and writeExport or exportStudy seal the
 * text into one hex line under a name no other export holds.
 */
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"

#include "app/settings.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cdat = vesk::cdat;
using cdat::ColumnType;

TEST(LineCipher, KnownLinesAndRoundTrips) {
    // Fixed vectors: the analysis of files written today must keep reading them.
    EXPECT_EQ(cdat::EncryptStr("1,regs,x,", 28417), "5E938716AD7B2E39CF");
    EXPECT_EQ(cdat::EncryptStr("åé✓", 28417), "AC51FF500E6E7F");
    EXPECT_EQ(cdat::EncryptStr("1,regs,x,", 1), "313A5F67B4C6110B0D");
    // The test home's default line key is 28417, the one the vectors above use.
    EXPECT_EQ(cdat::lineKey(), 28417);

    const QString texts[] = {"", "a", "3,regs,12345678,ABC,05-03-2018 14_07_09,,Åsa Öberg,,", "😀 ✓ ß",
                             "x,y,z,"};
    for (const QString &t : texts) {
        // Keys 0 and 65535 cover both ends of the 16-bit range.
        for (uint16_t key : {uint16_t(0), uint16_t(28417), uint16_t(65535)}) {
            const QString hex = cdat::EncryptStr(t, key);
            EXPECT_EQ(hex.size(), t.toUtf8().size() * 2);
            EXPECT_EQ(hex, hex.toUpper());
            bool ok = false;
            EXPECT_EQ(cdat::DecryptStr(hex, key, &ok), t);
            EXPECT_TRUE(ok);
            EXPECT_EQ(cdat::DecryptStr(hex.toLower(), key), t);
        }
    }
    // A key one higher must not give the text back.
    EXPECT_NE(cdat::DecryptStr(cdat::EncryptStr("participant", 28417), 28418), "participant");
    // Odd length, non-hex digits, spaces and a sign all fail: the result is empty and ok is set to
    // false.
    for (const QString bad : {"ABC", "ZZ", "0G", "A B ", "+1"}) {
        bool ok = true;
        EXPECT_TRUE(cdat::DecryptStr(bad, 28417, &ok).isEmpty()) << bad.toStdString();
        EXPECT_FALSE(ok) << bad.toStdString();
    }
}

TEST(ExportValues, EachColumnTypeIsWrittenByItsRule) {
    struct Case {
        QVariant value;
        ColumnType type;
        // std::nullopt means no field at all; buildInnerText then drops the column and its comma,
        // as the vidrate lines further down show.
        std::optional<QString> expected;
    };
    const QDateTime moment(QDate(2018, 3, 5), QTime(14, 7, 9));
    // Floats take two decimals with rounding, so -0.126 becomes -0.13, until nine digits before
    // the point switch to eight significant digits, 123456789 giving 1.2345679E+08. Dates are read
    // day first and written with dashes, and times with underscores. An empty string is nothing
    // for Date and Integer but an empty field for Text; a null QString is nothing even as Text.
    const Case cases[] = {
        {3, ColumnType::Integer, "3"},
        {-42, ColumnType::Integer, "-42"},
        {qlonglong(5000000000), ColumnType::Integer, "5000000000"},
        {"17", ColumnType::Integer, "17"},
        {3.0, ColumnType::Float, "3.00"},
        {12.5, ColumnType::Float, "12.50"},
        {-0.126, ColumnType::Float, "-0.13"},
        {"2.5", ColumnType::Float, "2.50"},
        {99999999.99, ColumnType::Float, "99999999.99"},   // eight digits before the point
        {123456789.0, ColumnType::Float, "1.2345679E+08"}, // nine: exponent form
        {-123456789.5, ColumnType::Float, "-1.2345679E+08"},
        {"05/03/2018", ColumnType::Date, "05-03-2018"},
        {"05/03/2018 14:07:09", ColumnType::DateTime, "05-03-2018 14_07_09"},
        {moment, ColumnType::DateTime, "05-03-2018 14_07_09"},
        {moment.date(), ColumnType::Date, "05-03-2018"},
        {"05/03/2018 14:07:09", ColumnType::Time, "14_07_09"},
        {"a, b, and c", ColumnType::Text, "a, b, and c"},
        {"", ColumnType::Text, ""},
        // Unreadable values are written as 0.
        {"abc", ColumnType::Integer, "0"},
        {"abc", ColumnType::Float, "0"},
        {"not a date", ColumnType::DateTime, "0"},
        // Nothing at all: null values, 16-bit, Boolean and binary columns.
        {QVariant(), ColumnType::Integer, std::nullopt},
        {QVariant(), ColumnType::Float, std::nullopt},
        {QVariant(), ColumnType::Text, std::nullopt},
        {QVariant(QMetaType(QMetaType::QString)), ColumnType::Text, std::nullopt},
        {"", ColumnType::Date, std::nullopt},
        {"", ColumnType::Integer, std::nullopt},
        {7, ColumnType::Int16, std::nullopt},
        {true, ColumnType::Boolean, std::nullopt},
        {QByteArray("\x01\x02"), ColumnType::Blob, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cdat::formatValue(c.value, c.type), c.expected)
            << c.value.toString().toStdString() << " as type " << int(c.type);
    }
}

namespace {
using Cols = QList<cdat::ExportColumn>;

// session is Int16, so vidrate lines carry no session value.
const Cols kVidrateCols = {{"sid", ColumnType::Integer},    {"sida", ColumnType::Text},
                           {"session", ColumnType::Int16},  {"tdate", ColumnType::DateTime},
                           {"edate", ColumnType::DateTime}, {"rating", ColumnType::Float},
                           {"whyrec", ColumnType::Text}};
const Cols kRegsCols = {
    {"sid", ColumnType::Integer},    {"sida", ColumnType::Text},      {"tdate", ColumnType::DateTime},
    {"edate", ColumnType::DateTime}, {"veskver", ColumnType::Float},  {"username", ColumnType::Text},
    {"password", ColumnType::Text},  {"update", ColumnType::Boolean}, {"userwhere", ColumnType::Text},
    {"progt", ColumnType::Integer},  {"s1t1", ColumnType::Text},      {"s1t2", ColumnType::Text}};

// Values follow kRegsCols in order. Rows with sid 1 and 2 carry the staff names that must never
// reach the text.
QVariantList regsRow(int sid, const QString &user, const QVariant &edate) {
    return {sid,
            "ABC",
            "05/03/2018 14:07:09",
            edate,
            15.56,
            user,
            "$argon2id$v=19$m=65536,t=2$hash",
            true,
            "home",
            3002,
            "POSA",
            "never exported"};
}
} // namespace

TEST(ExportInnerText, LinesInOrderWithEveryRule) {
    cdat::ExportData d;
    // The second face is empty and the third lacks a final CR LF; each adds just the lines it
    // holds.
    d.faces = {"1,12345678,ABC,1\r\n2,12345678,ABC,1\r\n", "", "1,12345678,ABC,2"};
    d.vidrate.columns = kVidrateCols;
    d.vidrate.rows = {
        {12345678, "ABC", 2, "05/03/2018 14:07:09", "06/03/2018 09:00:00", 3, "liked it, mostly"},
        {12345678, "ABC", 2, "05/03/2018 14:07:09", QVariant(), 4.5, "plain"},
    };
    d.summary.columns = {
        {"sid", ColumnType::Integer}, {"score", ColumnType::Float}, {"count", ColumnType::Integer}};
    d.summary.rows = {{12345678, 3, 3}};
    d.crtsummary.columns = d.summary.columns;
    d.dpsummary.columns = d.summary.columns;
    d.dpsummary.rows = {{1, 0.5, QVariant()}};
    d.regs.columns = kRegsCols;
    d.regs.rows = {regsRow(1, "experimenter", QVariant()), regsRow(2, "tester", QVariant()),
                   regsRow(12345678, "Åsa", QVariant()), regsRow(23456789, "bo", "07/03/2018 10:11:12")};

    // Three face lines, two assess, one anssummary, none for the empty crtsummary, one dpsummary,
    // REGS and two enciphered registrations: 10 in all.
    const QString text = cdat::buildInnerText(d, 28417);
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 10) << text.toStdString();
    EXPECT_EQ(text.count('\n'), text.count("\r\n")); // CR LF only, none at the end
    EXPECT_FALSE(text.endsWith('\n'));
    // Each table line starts with its 1-based row number and the table's label. The registration
    // lines keep positions 3 and 4 after the two staff rows are dropped.
    const QStringList plain = {
        "1,12345678,ABC,1",
        "2,12345678,ABC,1",
        "1,12345678,ABC,2",
        // whyrec keeps its comma; the 16-bit session writes nothing; the empty edate loses its column.
        "1,assess,12345678,ABC,05-03-2018 14_07_09,06-03-2018 09_00_00,3.00,liked it, mostly,",
        "2,assess,12345678,ABC,05-03-2018 14_07_09,4.50,plain,",
        "1,anssummary,12345678,3.00,3,", // a float 3 and an integer 3
        "1,dpsummary,1,0.50,",
        "REGS",
    };
    for (int i = 0; i < plain.size(); ++i)
        EXPECT_EQ(lines[i], plain[i]) << "line " << i;

    // The staff rows stay home; the rest are enciphered, password empty with its comma.
    bool ok = false;
    // The empty password keeps its comma, while the Boolean column and the null edate leave
    // nothing; no value follows s1t1.
    EXPECT_EQ(cdat::DecryptStr(lines[8], 28417, &ok),
              "3,regs,12345678,ABC,05-03-2018 14_07_09,15.56,Åsa,,home,3002,POSA,");
    EXPECT_TRUE(ok);
    EXPECT_EQ(cdat::DecryptStr(lines[9], 28417),
              "4,regs,23456789,ABC,05-03-2018 14_07_09,07-03-2018 10_11_12,15.56,bo,,home,3002,POSA,");
    EXPECT_FALSE(text.contains("experimenter"));
    EXPECT_FALSE(text.contains("tester"));
    for (const QString &l : lines)
        EXPECT_FALSE(cdat::DecryptStr(l, 28417).contains("argon2")) << l.toStdString();

    // The researcher's view: the trailing registration lines deciphered in place, the rest untouched.
    QStringList view = lines;
    // The second argument is the index of the first line to decipher, 8, just after REGS at index
    // 7.
    cdat::decipherLastLines(view, 8, 28417);
    EXPECT_EQ(view.mid(0, 8), lines.mid(0, 8)); // "REGS" and the plain lines before it stay
    EXPECT_TRUE(view[8].startsWith("3,regs,12345678,")) << view[8].toStdString();
    EXPECT_TRUE(view[9].startsWith("4,regs,23456789,")) << view[9].toStdString();
}

// With no data at all, or only staff registrations and faces that are empty or a bare CR LF, the
// text is just REGS.
TEST(ExportInnerText, AnEmptyStudyIsTheSingleLineREGS) {
    cdat::ExportData d;
    EXPECT_EQ(cdat::buildInnerText(d, 28417), "REGS");
    d.regs.columns = kRegsCols;
    d.regs.rows = {regsRow(1, "experimenter", QVariant()), regsRow(2, "tester", QVariant())};
    d.faces = {"", "\r\n"}; // runs without trials
    EXPECT_EQ(cdat::buildInnerText(d, 28417), "REGS");
}

TEST(ExportFileName, NameFromParticipantAndMoment) {
    const QDateTime moment(QDate(2018, 3, 5), QTime(14, 7, 9));
    // sid and sida are joined, then the moment as dd-MM-yy_hh_mm_ss. Milliseconds are dropped, and
    // an optional counter is appended as -12.
    EXPECT_EQ(cdat::cdatFileName("12345678", "ABC", moment), "12345678ABC_05-03-18_14_07_09.cdat");
    EXPECT_EQ(cdat::cdatFileName("12345678", "ABC", moment.addMSecs(999)),
              "12345678ABC_05-03-18_14_07_09.cdat");
    EXPECT_EQ(cdat::cdatFileName("12345678", "ABC", QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))),
              "12345678ABC_31-12-26_00_00_00.cdat");
    EXPECT_EQ(cdat::cdatFileName("12345678", "ABC", moment, 12), "12345678ABC_05-03-18_14_07_09-12.cdat");
    struct Bad {
        QString sid, sida;
    };
    // Empty parts, either path separator, dot names, a leading dash, spaces and newlines each make
    // the name empty.
    const Bad bad[] = {{"", ""},       {"../..", "ABC"}, {"12/34", "ABC"}, {"1234", "A/B"},
                       {"-rf", "ABC"}, {"12 34", "ABC"}, {"1234", "A\nB"}, {"12\\34", "ABC"},
                       {".", "."},     {"1234", ".."}};
    for (const auto &b : bad)
        EXPECT_TRUE(cdat::cdatFileName(b.sid, b.sida, moment).isEmpty())
            << b.sid.toStdString() << b.sida.toStdString();
}

class ExportFile : public vesk::test::HomeTest {};

TEST_F(ExportFile, OneHexLineAndExportsInOneSecondNeverReplaceEachOther) {
    const QDateTime moment(QDate(2018, 3, 5), QTime(14, 7, 9));
    // Both exports fall in the same second, so the second one gets -2.
    const auto first = cdat::writeExport("first\r\nREGS", "12345678", "ABC", moment, home.path());
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.path, home.file("12345678ABC_05-03-18_14_07_09.cdat"));
    const auto second =
        cdat::writeExport("second\r\nREGS", "12345678", "ABC", moment.addMSecs(500), home.path());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.path, home.file("12345678ABC_05-03-18_14_07_09-2.cdat"));
    // A name taken in the queue folder counts as taken, though this folder lacks it.
    QTemporaryDir queue;
    QFile taken(QDir(queue.path()).filePath("12345678ABC_05-03-18_14_07_09-3.cdat"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // -3 exists only in the queue folder, so this call lands on -4.
    const auto fourth =
        cdat::writeExport("fourth\r\nREGS", "12345678", "ABC", moment, home.path(), {queue.path()});
    ASSERT_TRUE(fourth.ok());
    EXPECT_EQ(fourth.fileName, "12345678ABC_05-03-18_14_07_09-4.cdat");
    EXPECT_EQ(taken.size(), 0) << "the queued file is left alone";

    QString error;
    // Reads a written file and deciphers it with gorm, the default export phrase.
    const auto text = [&](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return cdat::decryptToText(f.readAll(), "gorm", &error);
    };
    EXPECT_EQ(text(first.path), "first\r\nREGS") << "the earlier export is kept as written";
    EXPECT_EQ(text(second.path), "second\r\nREGS");
    QFile f(second.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.endsWith('\n'));
    EXPECT_EQ(content.count('\n'), 1);

    // A whole study through the settings' pass phrase and line key.
    vesk::setSetting("export/passphrase", "site phrase");
    vesk::setSetting("export/linekey", 4242);
    cdat::ExportData study;
    study.faces = {"1,trial\r\n"};
    const auto third = cdat::exportStudy(study, "12345678", "ABC", moment, home.path());
    ASSERT_TRUE(third.ok());
    QFile g(third.path);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(cdat::decryptToText(g.readAll(), "site phrase", &error), cdat::buildInnerText(study, 4242));
    EXPECT_EQ(cdat::decryptToText(content, "site phrase", &error),
              QString()); // the earlier file: another phrase

    // A sid with path parts is refused, and the result carries an empty path.
    const auto refused = cdat::writeExport("x", "../evil", "ABC", moment, home.path());
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.path.isEmpty());
}

// The analysis over exports enciphered by the export's own cipher.
#include "analysis/analysiscore.h"
#include "curriculum/cdatcipher.h"
#include "fixtures.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vesk::analysis;
using namespace vesk::test;

namespace {

// Builds twelve exports, one per participant sid 20000000 to 20000011. Each holds two DpTrial
// records (the second with num 2), one AnsTrial and a closing "REGS" line, joined by CRLF and
// enciphered with the export passphrase.
TEST_F(HomeTest, RealExportsDecodeWithOneKeyDerivationAndTamperedOnesAreRenamed) {
    setExportDecoder({}); // the built-in decoder: the export's cipher
    QStringList files;
    for (int p = 0; p < 12; ++p) {
        DpTrial a, b;
        a.sid = b.sid = QString::number(20000000 + p);
        b.num = 2;
        AnsTrial g;
        g.sid = a.sid;
        const QString path = home.file(QStringLiteral("%1ABC_05-03-18_14_07_09.cdat").arg(a.sid));
        writeFile(path, vesk::cdat::encryptText(
                            QStringList{a.text(), b.text(), g.text(), QStringLiteral("REGS")}.join(
                                QStringLiteral("\r\n")),
                            vesk::cdat::exportPassphrase()));
        files << path;
    }
    QByteArray tampered = readFile(files[3]);
    // Changes one byte in the middle of the fourth file so it no longer decodes. Picking 'b' when
    // the byte is already 'a' makes sure the byte really changes.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'a' ? 'b' : 'a';
    writeFile(files[3], tampered);

    AnalysisOptions o;
    o.outputDir = home.path();
    AnalysisCore core(o);
    // Derivations are counted across the whole run. At most one for all twelve files means the key
    // is derived once and reused, not derived per file.
    const int derivationsBefore = vesk::cdat::keyDerivations();
    EXPECT_EQ(core.analyze(files), 1);
    EXPECT_LE(vesk::cdat::keyDerivations() - derivationsBefore, 1);
    // 22 and 11 match the eleven intact files at two DpTrial records and one AnsTrial record each.
    EXPECT_EQ(core.text(Kind::Faces).lines, 22);
    EXPECT_EQ(core.text(Kind::Ans).lines, 11);
    EXPECT_EQ(core.facesSummary().size(), 12);
    EXPECT_EQ(core.ansSummary().size(), 12);

    o.type = DataType::TestCdats;
    AnalysisCore tester(o);
    // With DataType::TestCdats the same files are only checked. The tampered one must end up
    // renamed to its base name plus ".BADcdat" and be logged exactly once as "Bad file: <name>,".
    EXPECT_EQ(tester.testCdats(files), 1);
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(files[3]).path() + QLatin1Char('/') +
                                  QFileInfo(files[3]).completeBaseName() + QStringLiteral(".BADcdat")));
    EXPECT_EQ(tester.log()
                  .filter(QStringLiteral("Bad file: ") + QFileInfo(files[3]).fileName() + QLatin1Char(','))
                  .size(),
              1);
}

} // namespace

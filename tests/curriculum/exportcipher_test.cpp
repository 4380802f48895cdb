#include "curriculum/cdatcipher.h"

#include "app/settings.h"
#include "support/testhome.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace cdat = vesk::cdat;

namespace {
// Header offsets of the container, as a reader sees them.
constexpr int kOpsAt = 6, kMemAt = 10, kNonceAt = 46, kBodyAt = 70;

QByteArray withU32(QByteArray c, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        c[at + i] = char((v >> (8 * i)) & 0xff);
    return c;
}
QByteArray flipped(QByteArray c, qsizetype at) {
    c[at] = char(c[at] ^ 0x01);
    return c;
}
} // namespace

TEST(ExportCipher, TextsRoundTripAndEachContainerIsFresh) {
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QString("%1,ABC,3,05/03/2018 14:07:09,15.56,POSA,%2\r\n").arg(i).arg(i * 7);
    const QString texts[] = {"", "REGS", "åäö ✓ 😀 — tab\tand\r\nlines", big};
    for (const QString &t : texts) {
        const QByteArray hex = cdat::encryptText(t, "gorm");
        ASSERT_TRUE(hex.endsWith('\n'));
        EXPECT_EQ(hex.count('\n'), 1); // one line of digits
        QString error;
        EXPECT_EQ(cdat::decryptToText(hex, "gorm", &error), t);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Upper-case digits and a CR LF ending are read as well.
        EXPECT_EQ(cdat::decryptToText(hex.trimmed().toUpper() + "\r\n", "gorm", &error), t);
    }
    // Random nonce: the same text never gives the same file.
    EXPECT_NE(cdat::encryptText("REGS", "gorm"), cdat::encryptText("REGS", "gorm"));
    // Compressed before enciphering: a repetitive study shrinks.
    EXPECT_LT(cdat::seal(big.toUtf8(), "gorm").size(), big.toUtf8().size() / 4);
}

TEST(ExportCipher, TheKeyIsDerivedOncePerPassPhrase) {
    const int before = cdat::keyDerivations();
    for (int i = 0; i < 5; ++i) {
        const QByteArray hex = cdat::encryptText(QString("file %1").arg(i), "once-per-process");
        ASSERT_TRUE(cdat::decryptHex(hex, "once-per-process").ok());
    }
    EXPECT_EQ(cdat::keyDerivations(), before + 1);
    cdat::encryptText("x", "another phrase");
    EXPECT_EQ(cdat::keyDerivations(), before + 2);
}

TEST(ExportCipher, DamagedForeignOrOtherwiseKeyedFilesAreRefused) {
    const QByteArray good = cdat::seal("1,regs,secret,\r\nREGS", "gorm");
    const QByteArray goodHex = good.toHex();
    struct Case {
        const char *what;
        QByteArray hex;
        const char *phrase;
        const char *message; // part of the expected message
    };
    const Case cases[] = {
        {"another pass phrase", goodHex, "pinecork", "another pass phrase"},
        {"body altered", flipped(good, good.size() - 30).toHex(), "gorm", "altered"},
        {"tag altered", flipped(good, good.size() - 1).toHex(), "gorm", "altered"},
        {"nonce altered", flipped(good, kNonceAt + 3).toHex(), "gorm", "altered"},
        {"last byte cut", goodHex.left(goodHex.size() - 2), "gorm", "truncated"},
        {"one digit cut", goodHex.left(goodHex.size() - 1), "gorm", "truncated"},
        {"cut inside the header", goodHex.left(40), "gorm", "truncated"},
        {"cut inside the magic", goodHex.left(4), "gorm", "truncated"},
        {"empty", "\n", "gorm", "empty"},
        {"not hexadecimal", "this is a letter, not data\n", "gorm", "hexadecimal"},
        {"hex of something else", QByteArray("PK\x03\x04 some archive of another program").toHex(), "gorm",
         "not a VESK data file"},
        {"newer format", flipped(good, 4).toHex(), "gorm", "format version"},
        {"hostile memory demand", withU32(good, kMemAt, 0xFFFFFFFFu).toHex(), "gorm", "bounds"},
        {"hostile pass count", withU32(good, kOpsAt, 1000000).toHex(), "gorm", "bounds"},
        {"zero passes", withU32(good, kOpsAt, 0).toHex(), "gorm", "bounds"},
    };
    for (const auto &c : cases) {
        const int derivations = cdat::keyDerivations();
        const auto r = cdat::decryptHex(c.hex, c.phrase);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.data.isEmpty()) << c.what;
        EXPECT_TRUE(r.error.contains(c.message)) << c.what << ": " << r.error.toStdString();
        if (QByteArray(c.message) == "bounds") {
            EXPECT_EQ(cdat::keyDerivations(), derivations) << c.what;
        }
    }
    // The header is authenticated: parameters changed within bounds are refused too.
    EXPECT_FALSE(cdat::open(withU32(good, kOpsAt, 1), "gorm").ok());
    EXPECT_FALSE(cdat::open(good.left(kBodyAt + 15), "gorm").ok());
}

TEST(ExportCipher, DecompressedSizeIsCapped) {
    const QByteArray zeros(4 * 1024 * 1024, '\0'); // compresses to a few KiB
    const QByteArray sealed = cdat::seal(zeros, "gorm");
    const auto refused = cdat::open(sealed, "gorm", 1024 * 1024);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("limit")) << refused.error.toStdString();
    const auto accepted = cdat::open(sealed, "gorm", zeros.size());
    ASSERT_TRUE(accepted.ok()) << accepted.error.toStdString();
    EXPECT_EQ(accepted.data, zeros);
}

TEST(ExportCipher, OutOfBoundsParametersAreNeverWritten) {
    EXPECT_THROW(cdat::seal("x", "gorm", -1, {0, 65536}), std::invalid_argument);
    EXPECT_THROW(cdat::seal("x", "gorm", -1, {3, 1024 * 1024}), std::invalid_argument);
    // Parameters within bounds are recorded and honoured by the reader.
    const auto r = cdat::open(cdat::seal("light", "gorm", -1, {1, 8 * 1024}), "gorm");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.data, "light");
}

class ExportCipherFiles : public vesk::test::HomeTest {};

TEST_F(ExportCipherFiles, PassPhrasesComeFromTheSettings) {
    EXPECT_EQ(cdat::exportPassphrase(), "gorm");
    EXPECT_EQ(cdat::filePassphrase(), "pinecork");
    vesk::setSetting("export/passphrase", "study-own-phrase");
    EXPECT_EQ(cdat::exportPassphrase(), "study-own-phrase");
    EXPECT_EQ(cdat::filePassphrase(), "pinecork");
}

TEST_F(ExportCipherFiles, EncryptAndDecryptAFile) {
    const QString source = home.file("notes.bin");
    QByteArray content;
    for (int i = 0; i < 70000; ++i)
        content.append(char(i * 31 % 256));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString error;
    const QString encrypted = cdat::encryptFile(source, cdat::filePassphrase(), &error);
    ASSERT_EQ(encrypted, source + "-encrypted") << error.toStdString();
    QFile enc(encrypted);
    ASSERT_TRUE(enc.open(QIODevice::ReadOnly));
    EXPECT_FALSE(enc.readAll().contains(content.left(64)));
    enc.close();

    const QString decrypted = cdat::decryptFile(encrypted, cdat::filePassphrase(), &error);
    ASSERT_EQ(decrypted, encrypted + "-decrypted") << error.toStdString();
    QFile dec(decrypted);
    ASSERT_TRUE(dec.open(QIODevice::ReadOnly));
    EXPECT_EQ(dec.readAll(), content);
    QFile::remove(decrypted);

    // Refusals write nothing.
    struct Case {
        QString path, phrase, message;
    };
    const Case cases[] = {
        {encrypted, cdat::exportPassphrase(), "another pass phrase"},
        {source, cdat::filePassphrase(), "not a VESK data file"},
        {home.file("missing"), cdat::filePassphrase(), "Could not read"},
    };
    for (const auto &c : cases) {
        error.clear();
        EXPECT_TRUE(cdat::decryptFile(c.path, c.phrase, &error).isEmpty());
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.path + "-decrypted"));
    }
}

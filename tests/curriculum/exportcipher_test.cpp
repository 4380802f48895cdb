/*
 * Exercises the cdat container from outside. Texts and files are sealed and opened, version 1
 * containers from fixtures and from sealVersion1 must stay readable, and headers are tampered with
 * to check refusals, key caching and memory caps. withU32, withByte and flipped each change a copy
 * of a container, so every case starts from the same sealed bytes. sealVersion1 builds the older
 * layout with libsodium and zlib directly, and peakGrowthKiB runs work in a forked child to
 * measure its memory. keyDerivations() is a running count, so tests compare it with a value read
 * just before.
 */
#include "curriculum/cdatcipher.h"

#include "app/settings.h"
#include "support/testhome.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace cdat = vesk::cdat;

namespace {
// Header offsets of a version 2 container, as a reader sees them.
constexpr int kCodecAt = 6, kOpsAt = 8, kMemAt = 12, kPlainSizeAt = 16, kSaltAt = 24, kNonceAt = 56,
              kBodyAt = 80;

// Writes v little-endian into the four bytes from at, on the copy taken by value; v = 3 at 6
// leaves bytes 6 to 9 as 03 00 00 00. The container must already hold those four bytes.
QByteArray withU32(QByteArray c, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        c[at + i] = char((v >> (8 * i)) & 0xff);
    return c;
}
QByteArray withByte(QByteArray c, qsizetype at, char v) {
    c[at] = v;
    return c;
}
// Toggles only the lowest bit of one byte, the smallest change a container can suffer.
QByteArray flipped(QByteArray c, qsizetype at) {
    c[at] = char(c[at] ^ 0x01);
    return c;
}
// VESK_SOURCE_DIR is a string literal joined to the path at compile time. A missing fixture
// records a non-fatal failure and yields an empty array.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(VESK_SOURCE_DIR "/tests/curriculum/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A version 1 container (zlib, no size in the header) made here from the format's
// description, independently of the writer, which now writes version 2 only.
QByteArray sealVersion1(const QByteArray &plain, const QByteArray &phrase) {
    // The salt is a 16-byte BLAKE2b hash of the label followed by the phrase, so the same phrase
    // always yields the same salt and, with fixed settings, the same key.
    unsigned char salt[16];
    crypto_generichash_state st;
    const QByteArray label("VESK cdat salt v1:");
    crypto_generichash_init(&st, nullptr, 0, sizeof salt);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(label.data()),
                              size_t(label.size()));
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(phrase.data()),
                              size_t(phrase.size()));
    crypto_generichash_final(&st, salt, sizeof salt);
    unsigned char key[32], check[16];
    // Argon2id with 3 passes and 64 << 20 bytes of memory. The header below records 3 at offset 6
    // and 64 * 1024 at offset 10, so this layout counts memory in KiB.
    EXPECT_EQ(crypto_pwhash(key, sizeof key, phrase.data(), size_t(phrase.size()), salt, 3, 64 << 20,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    // sizeof checkLabel - 1 leaves out the terminating NUL. The 16-byte check is a hash of the
    // label keyed with the derived key, stored right after the salt.
    const char checkLabel[] = "VESK cdat key check";
    crypto_generichash(check, sizeof check, reinterpret_cast<const unsigned char *>(checkLabel),
                       sizeof checkLabel - 1, key, sizeof key);
    // Six leading bytes come first, then eight zero bytes that the two writes fill. Salt, check
    // and nonce follow, so this header is 70 bytes, against version 2's body at offset 80.
    QByteArray out("VSKC\x01\x01", 6);
    out = withU32(out + QByteArray(8, '\0'), 6, 3);
    out = withU32(out, 10, 64 * 1024);
    out.append(reinterpret_cast<const char *>(salt), 16).append(reinterpret_cast<const char *>(check), 16);
    unsigned char nonce[24];
    randombytes_buf(nonce, sizeof nonce);
    out.append(reinterpret_cast<const char *>(nonce), 24);
    // compressBound gives the worst-case size. compress2 at level 9 lowers packedSize to the bytes
    // it wrote, which truncate then keeps.
    uLongf packedSize = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef *>(plain.data()), uLong(plain.size()), 9);
    packed.truncate(qsizetype(packedSize));
    QByteArray sealed(packed.size() + 16, '\0');
    unsigned long long written = 0;
    // The whole header is the associated data, so changing any header byte makes authentication
    // fail. The output is the packed bytes plus a 16-byte tag, hence sealed's size of
    // packed.size() + 16.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(sealed.data()), &written,
        reinterpret_cast<const unsigned char *>(packed.data()), size_t(packed.size()),
        reinterpret_cast<const unsigned char *>(out.data()), size_t(out.size()), nullptr, nonce, key);
    return out + sealed;
}

// Peak resident memory, in KiB, that work adds, measured in a child process
// whose high-water mark is reset first; -1 when the kernel cannot reset it.
long peakGrowthKiB(const std::function<bool()> &work) {
    // Returns the first number after a /proc/self/status field, in kB, e.g. 51200 from "VmHWM:
    // 51200 kB", or -1 when the file or field is missing. It runs in the child, so it reads the
    // child's figures.
    const auto status = [](const char *field) {
        QFile f("/proc/self/status");
        if (!f.open(QIODevice::ReadOnly)) return -1L;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(strlen(field))).trimmed().split(' ')[0].toLong();
        return -1L;
    };
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    // Measuring in a child keeps the parent's earlier allocations, and the reset of the peak mark,
    // out of the result.
    const pid_t pid = fork();
    if (pid == 0) {
        long growth = -1;
        QFile reset("/proc/self/clear_refs");
        if (reset.open(QIODevice::WriteOnly) && reset.write("5") == 1) {
            reset.close();
            const long before = status("VmRSS:");
            const bool refused = work();
            // Growth is the peak after work minus the resident size before it. -2 means work
            // returned false; -1 stays when the reset could not be written.
            growth = refused ? status("VmHWM:") - before : -2;
        }
        (void)!write(pipeFd[1], &growth, sizeof growth);
        // _exit leaves the child without running exit handlers or static destructors inherited
        // from the test process.
        _exit(0);
    }
    // The read below blocks until the child writes its value into the pipe.
    long growth = -1;
    (void)!read(pipeFd[0], &growth, sizeof growth);
    close(pipeFd[0]);
    close(pipeFd[1]);
    waitpid(pid, nullptr, 0);
    return growth;
}
} // namespace

// Covers the empty text, a short one, non-ASCII with tab and CR LF, and about 20000 repetitive
// lines. Each must come back unchanged from one hex line.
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
    // Compressed with zstd before enciphering, as the header says: a repetitive study shrinks.
    const QByteArray sealed = cdat::seal(big.toUtf8(), "gorm");
    // Byte 4 holds the format version, here 2.
    EXPECT_EQ(sealed[4], 2);
    EXPECT_EQ(sealed[kCodecAt], char(cdat::Codec::Zstd));
    // The repetitive text must shrink below a quarter of its UTF-8 size.
    EXPECT_LT(sealed.size(), big.toUtf8().size() / 4);
}

TEST(ExportCipher, FilesOfFormatVersionOneStayReadable) {
    // Written by the program before zstd: zlib, no size in the header.
    const QByteArray hex = fixture("v1-export.cdat");
    // Two hex digits per byte, so digits 8 and 9 are byte 4, the format version; "01" confirms the
    // fixture is version 1.
    ASSERT_EQ(hex.mid(8, 2), "01");
    QString error;
    EXPECT_EQ(cdat::decryptToText(hex, "gorm", &error), QString::fromUtf8(fixture("v1-export.txt")));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // open takes the binary container rather than a hex line, which is why fromHexLine converts
    // the fixture further down.
    const auto file = cdat::open(fixture("v1-notes.txt-encrypted"), "pinecork");
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(file.data, "line one\nline two\n");
    // The same format made independently reads the same way.
    const auto made = cdat::open(sealVersion1("made by hand", "gorm"), "gorm");
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    EXPECT_EQ(made.data, "made by hand");
    // A version 1 header is judged like a version 2 one.
    QByteArray v1;
    ASSERT_TRUE(cdat::fromHexLine(hex, v1));
    // Offset 6 is the pass count in the version 1 layout; 4 instead of the written 3 must be
    // refused.
    EXPECT_TRUE(cdat::open(withU32(v1, 6, 4), "gorm").error.contains("key derivation settings"));
    EXPECT_TRUE(cdat::open(v1, "pinecork").error.contains("another pass phrase"));
}

// Five seals and opens under one phrase must add a single derivation, and a second phrase one
// more. Counting from before keeps earlier tests out of the figure.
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

TEST(ExportCipher, ForgedHeadersAreRefusedBeforeAnyDerivation) {
    const QString phrase = "forged-header-phrase";
    const QByteArray good = cdat::seal("1,POSA,310\r\nREGS", phrase);
    // Flipping one bit of the salt's first byte leaves everything else genuine.
    const QByteArray otherSalt = withByte(good, kSaltAt, char(good[kSaltAt] ^ 0x40));
    struct Case {
        const char *what;
        QByteArray container;
        const char *message;
    };
    // Pass counts both higher and lower than written are refused. kPlainSizeAt + 4 is the upper
    // half of the 64-bit size that ends where the salt starts, so writing 1 there adds 4 GiB to
    // the declared size.
    const Case cases[] = {
        {"hostile memory demand", withU32(good, kMemAt, 0xFFFFFFFFu), "key derivation settings"},
        {"hostile pass count", withU32(good, kOpsAt, 1000000), "key derivation settings"},
        {"cheaper parameters", withU32(good, kOpsAt, 1), "key derivation settings"},
        {"zero passes", withU32(good, kOpsAt, 0), "key derivation settings"},
        {"another salt", otherSalt, "another pass phrase"},
        {"huge declared size", withU32(good, kPlainSizeAt + 4, 1), "limit"},
    };
    cdat::forgetKeys(); // the phrase's key is no longer at hand
    const int derivations = cdat::keyDerivations();
    for (const auto &c : cases) {
        const auto r = cdat::open(c.container, phrase);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(c.message)) << c.what << ": " << r.error.toStdString();
    }
    EXPECT_EQ(cdat::keyDerivations(), derivations) << "a forged header made the reader derive a key";
    // The genuine file costs exactly one derivation.
    EXPECT_TRUE(cdat::open(good, phrase).ok());
    EXPECT_EQ(cdat::keyDerivations(), derivations + 1);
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
    // Cutting one hex digit leaves an odd count and reads as truncated, while cutting two removes
    // a whole byte of the tag and reads as altered. 40 digits are 20 bytes, inside the 80-byte
    // header; 4 digits end inside the magic.
    const Case cases[] = {
        {"another pass phrase", goodHex, "pinecork", "another pass phrase"},
        {"body altered", flipped(good, good.size() - 30).toHex(), "gorm", "altered"},
        {"tag altered", flipped(good, good.size() - 1).toHex(), "gorm", "altered"},
        {"nonce altered", flipped(good, kNonceAt + 3).toHex(), "gorm", "altered"},
        {"declared size altered", flipped(good, kPlainSizeAt).toHex(), "gorm", "altered"},
        {"codec altered", flipped(good, kCodecAt).toHex(), "gorm", "unknown compression"},
        {"last byte cut", goodHex.left(goodHex.size() - 2), "gorm", "altered"},
        {"one digit cut", goodHex.left(goodHex.size() - 1), "gorm", "truncated"},
        {"cut inside the header", goodHex.left(40), "gorm", "truncated"},
        {"cut inside the magic", goodHex.left(4), "gorm", "truncated"},
        {"empty", "\n", "gorm", "empty"},
        {"not hexadecimal", "this is a letter, not data\n", "gorm", "hexadecimal"},
        {"hex of something else", QByteArray("PK\x03\x04 some archive of another program").toHex(), "gorm",
         "not a VESK data file"},
        {"newer format", withByte(good, 4, 3).toHex(), "gorm", "format version"},
    };
    for (const auto &c : cases) {
        const auto r = cdat::decryptHex(c.hex, c.phrase);
        EXPECT_FALSE(r.ok()) << c.what;
        // A refusal must also return no data, not a partial plaintext.
        EXPECT_TRUE(r.data.isEmpty()) << c.what;
        EXPECT_TRUE(r.error.contains(c.message)) << c.what << ": " << r.error.toStdString();
    }
    // kBodyAt + 15 bytes leave a body shorter than a 16-byte tag.
    EXPECT_FALSE(cdat::open(good.left(kBodyAt + 15), "gorm").ok());
}

TEST(ExportCipher, DecompressionBombsAreRefusedWithBoundedMemory) {
    // zstd: the declared size is judged against the caps before anything is inflated.
    const QByteArray zeros(8 * 1024 * 1024, '\0');
    const QByteArray sealed = cdat::seal(zeros, "gorm");
    ASSERT_LT(sealed.size(), 4096);
    const auto refused = cdat::open(sealed, "gorm");
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("limit")) << refused.error.toStdString();
    // A study's genuine text, far from both caps, passes; the absolute cap holds too.
    QByteArray text;
    // About 3 MiB of varied lines. It opens under the default caps but not under an absolute cap
    // of 1 MiB, passed as the third argument.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += QByteArray::number(i) + ",12345678,ABC,1,05/03/2018 14:07:09,15.56,POSA," +
                QByteArray::number(i * 7919 % 1013) + "\r\n";
    const QByteArray study = cdat::seal(text, "gorm");
    EXPECT_EQ(cdat::open(study, "gorm").data, text);
    EXPECT_TRUE(cdat::open(study, "gorm", 1024 * 1024).error.contains("limit"));
    // The expected cap is the smaller of container size times kMaxRatio plus kRatioAllowance and
    // the absolute cap. For 1000 bytes the ratio figure lies below 2^40; for 2^30 bytes the ratio
    // figure exceeds 256 MiB, so 256 MiB wins.
    EXPECT_EQ(cdat::plainCapFor(1000, int64_t(1) << 40), 1000 * cdat::kMaxRatio + cdat::kRatioAllowance);
    EXPECT_EQ(cdat::plainCapFor(int64_t(1) << 30, 256 << 20), 256 << 20);

    // zlib (format version 1, no declared size): inflation stops at the cap.
    const QByteArray bomb = sealVersion1(QByteArray(96 * 1024 * 1024, '\0'), "gorm");
    ASSERT_LT(bomb.size(), 200 * 1024);
    const long growthKiB = peakGrowthKiB([&] {
        const auto r = cdat::open(bomb, "gorm");
        return !r.ok() && r.error.contains("limit");
    });
    if (growthKiB == -1) GTEST_SKIP() << "the kernel cannot reset the peak memory mark";
    EXPECT_NE(growthKiB, -2) << "the bomb was not refused";
    EXPECT_LT(growthKiB, 48 * 1024) << "the reader inflated far beyond its cap";
}

class ExportCipherFiles : public vesk::test::HomeTest {};

// The test home's settings give gorm for exports and pinecork for files. Setting export/passphrase
// changes only the export phrase.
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
    // Because 31 and 256 share no factor, i * 31 % 256 runs through every byte value, NUL
    // included, many times over.
    for (int i = 0; i < 70000; ++i)
        content.append(char(i * 31 % 256));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString error;
    const QString encrypted = cdat::encryptFile(source, cdat::filePassphrase(), &error);
    // encryptFile returns the source path with -encrypted appended; decryptFile appends -decrypted
    // to its input.
    ASSERT_EQ(encrypted, source + "-encrypted") << error.toStdString();
    QFile enc(encrypted);
    ASSERT_TRUE(enc.open(QIODevice::ReadOnly));
    // The first 64 plain bytes must not appear anywhere in the sealed file.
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
    // A file sealed under the file phrase opened with the export phrase, the unsealed source, and
    // a path that does not exist.
    const Case cases[] = {
        {encrypted, cdat::exportPassphrase(), "another pass phrase"},
        {source, cdat::filePassphrase(), "not a VESK data file"},
        {home.file("missing"), cdat::filePassphrase(), "Could not read"},
    };
    for (const auto &c : cases) {
        error.clear();
        EXPECT_TRUE(cdat::decryptFile(c.path, c.phrase, &error).isEmpty());
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        // No -decrypted file may appear beside any refused input.
        EXPECT_FALSE(QFileInfo::exists(c.path + "-decrypted"));
    }
}

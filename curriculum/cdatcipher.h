#pragma once
// The enciphered container of .cdat exports, game files and the hub's file
// commands: compression (zstd; zlib in files of format version 1), then
// XChaCha20-Poly1305 with a key derived from the pass phrase by Argon2id.
// Layout of version 2 (integers little-endian):
//   magic "VSKC" | version 2 | algorithm 1 (Argon2id 1.3) | codec | 0
//   | opslimit u32 | memlimit KiB u32 | plain size u64 | salt 16 | key check 16
//   | nonce 24 | ciphertext (compressed stream) | tag 16
// Version 1, still read: magic | 1 | 1 | opslimit | memlimit | salt | key check
//   | nonce | ciphertext (zlib stream) + tag.
// The header is authenticated as associated data. The salt and the derivation
// parameters belong to the pass phrase: a reader refuses any others before it
// derives anything, so a forged header costs no more than a genuine one. The key
// is derived once per process and pass phrase and then cached; every container
// gets its own random nonce. A .cdat file is the container as hexadecimal text on
// one line followed by a line break.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vesk::cdat {

// Pass phrases of the exports and of the file commands, from the settings.
QString exportPassphrase(); // setting "export/passphrase"
QString filePassphrase();   // setting "export/filepassphrase"

enum class Codec : uint8_t { Zlib = 1, Zstd = 2 };
// zstd level of new containers: fast, still about as small as zlib's default.
constexpr int kZstdLevel = 1;

// The one set of derivation parameters the format uses.
constexpr uint32_t kKdfOps = 3;
constexpr uint32_t kKdfMemKiB = 64 * 1024;

// Decompressed size allowed for a container: at most kMaxRatio times its
// compressed size plus kRatioAllowance, and never more than the absolute cap
// (setting "export/maxplainmb", default 256 MiB).
constexpr int64_t kMaxRatio = 100;
constexpr int64_t kRatioAllowance = 1 << 20;
int64_t maxPlainBytes();
int64_t plainCapFor(int64_t compressedBytes, int64_t absoluteCap);

struct Opened {
    QByteArray data;
    QString error; // empty on success; otherwise a sentence for the user
    bool ok() const { return error.isEmpty(); }
};

// Binary container of plain bytes.
QByteArray seal(const QByteArray &plain, const QString &passphrase, Codec codec = Codec::Zstd);
// maxPlain: absolute cap on the decompressed size (< 0: the setting's).
Opened open(const QByteArray &container, const QString &passphrase, int64_t maxPlain = -1);

// Hexadecimal text form: one line of lower-case digits and a line break.
QByteArray encryptText(const QString &text, const QString &passphrase);
QByteArray encryptBytes(const QByteArray &utf8, const QString &passphrase);
// Accepts upper- or lower-case digits and surrounding white space.
Opened decryptHex(const QByteArray &hexText, const QString &passphrase, int64_t maxPlain = -1);
QString decryptToText(const QByteArray &hexText, const QString &passphrase, QString *error);

// Hexadecimal digits of bytes, and back (false for anything but pairs of digits,
// white space around them allowed).
QByteArray toHexLine(const QByteArray &bytes);
bool fromHexLine(const QByteArray &hexText, QByteArray &bytes);

// The hub's "Encrypt a file" / "Decrypt a file": a fast-compressed, enciphered
// binary copy named source + "-encrypted", and the plain copy source + "-decrypted".
// Return the written path, or an empty string with *error set.
QString encryptFile(const QString &sourcePath, const QString &passphrase, QString *error);
QString decryptFile(const QString &sourcePath, const QString &passphrase, QString *error);

// Number of key derivations done by this process (the cache's misses).
int keyDerivations();
// Forgets every cached key (a study that changes its pass phrase; tests).
void forgetKeys();

} // namespace vesk::cdat

#pragma once
// The enciphered container of .cdat exports and of the hub's file commands:
// zlib compression, then XChaCha20-Poly1305 with a key derived from a pass phrase
// by Argon2id. Layout (all integers little-endian):
//   magic "VSKC" | version 1 | algorithm 1 (Argon2id 1.3) | opslimit u32 | memlimit KiB u32
//   | salt 16 | key check 16 | nonce 24 | ciphertext (zlib stream + 16-byte tag)
// The header is authenticated as associated data. The salt belongs to the pass
// phrase, so the key is derived once per process and pass phrase and then cached;
// every container gets its own random nonce. A .cdat file is the container as
// hexadecimal text on one line followed by a line break.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vesk::cdat {

// Pass phrases of the exports and of the file commands, from the settings.
QString exportPassphrase(); // setting "export/passphrase"
QString filePassphrase();   // setting "export/filepassphrase"

struct KdfParams {
    uint32_t opsLimit = 3;
    uint32_t memLimitKiB = 64 * 1024;
};
// What a reader accepts; anything outside is refused before deriving a key.
constexpr uint32_t kMinOps = 1, kMaxOps = 10;
constexpr uint32_t kMinMemKiB = 8, kMaxMemKiB = 256 * 1024;
// Largest plain content a reader produces (setting "export/maxplainmb", default 1024).
int64_t maxPlainBytes();

struct Opened {
    QByteArray data;
    QString error; // empty on success; otherwise a sentence for the user
    bool ok() const { return error.isEmpty(); }
};

// Binary container. level: zlib level (Z_DEFAULT_COMPRESSION = -1, 1 = fastest).
QByteArray seal(const QByteArray &plain, const QString &passphrase, int level = -1,
                const KdfParams &kdf = {});
Opened open(const QByteArray &container, const QString &passphrase, int64_t maxPlain = -1);

// Hexadecimal text form: one line of digits and a line break.
QByteArray encryptText(const QString &text, const QString &passphrase);
// Accepts upper- or lower-case digits and surrounding white space.
Opened decryptHex(const QByteArray &hexText, const QString &passphrase, int64_t maxPlain = -1);
QString decryptToText(const QByteArray &hexText, const QString &passphrase, QString *error);

// The hub's "Encrypt a file" / "Decrypt a file": a fast-compressed, enciphered
// binary copy named source + "-encrypted", and the plain copy source + "-decrypted".
// Return the written path, or an empty string with *error set.
QString encryptFile(const QString &sourcePath, const QString &passphrase, QString *error);
QString decryptFile(const QString &sourcePath, const QString &passphrase, QString *error);

// Number of key derivations done by this process (the cache's misses).
int keyDerivations();

} // namespace vesk::cdat

#include "curriculum/cdatcipher.h"

#include "app/settings.h"

#include <QFile>
#include <QSaveFile>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace vesk::cdat {
namespace {

constexpr char kMagic[4] = {'V', 'S', 'K', 'C'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kAlgArgon2id13 = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kCheckBytes = 16;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kHeaderBytes = 4 + 1 + 1 + 4 + 4 + kSaltBytes + kCheckBytes + kNonceBytes;
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);

using Key = std::array<unsigned char, kKeyBytes>;
using Salt = std::array<unsigned char, kSaltBytes>;
using Check = std::array<unsigned char, kCheckBytes>;

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

void putU32(QByteArray &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}
uint32_t getU32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The salt belongs to the pass phrase: the same phrase always gives the same salt,
// which is what lets a batch of files share one derived key.
Salt saltFor(const QByteArray &phrase) {
    Salt salt{};
    static const QByteArray label("VESK cdat salt v1:");
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, salt.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(label.constData()),
                              size_t(label.size()));
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(phrase.constData()),
                              size_t(phrase.size()));
    crypto_generichash_final(&st, salt.data(), salt.size());
    return salt;
}

// Tells "another pass phrase" from "damaged" without weakening the key.
Check keyCheck(const Key &key) {
    Check check{};
    static const char label[] = "VESK cdat key check";
    crypto_generichash(check.data(), check.size(), reinterpret_cast<const unsigned char *>(label),
                       sizeof label - 1, key.data(), key.size());
    return check;
}

struct KeyCache {
    std::mutex mutex;
    std::map<QByteArray, Key> keys;
    int derivations = 0;
} g_cache;

// Derives (or takes from the cache) the key for a phrase, salt and parameters.
bool deriveKey(const QByteArray &phrase, const Salt &salt, const KdfParams &kdf, Key &key) {
    QByteArray id = phrase;
    id.append('\0').append(reinterpret_cast<const char *>(salt.data()), qsizetype(salt.size()));
    putU32(id, kdf.opsLimit);
    putU32(id, kdf.memLimitKiB);
    std::lock_guard lock(g_cache.mutex);
    if (auto it = g_cache.keys.find(id); it != g_cache.keys.end()) {
        key = it->second;
        return true;
    }
    ensureSodium();
    if (crypto_pwhash(key.data(), key.size(), phrase.constData(), size_t(phrase.size()), salt.data(),
                      kdf.opsLimit, size_t(kdf.memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false; // out of memory
    ++g_cache.derivations;
    g_cache.keys.emplace(id, key);
    return true;
}

bool kdfInBounds(const KdfParams &kdf) {
    return kdf.opsLimit >= kMinOps && kdf.opsLimit <= kMaxOps && kdf.memLimitKiB >= kMinMemKiB &&
           kdf.memLimitKiB <= kMaxMemKiB && kdf.opsLimit >= crypto_pwhash_OPSLIMIT_MIN &&
           size_t(kdf.memLimitKiB) * 1024 >= crypto_pwhash_MEMLIMIT_MIN;
}

QByteArray compress(const QByteArray &plain, int level) {
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), level) != Z_OK)
        throw std::runtime_error("compression failed");
    out.truncate(qsizetype(size));
    return out;
}

// Inflates at most maxPlain bytes; anything beyond is refused, not cut.
Opened inflateCapped(const unsigned char *data, size_t size, int64_t maxPlain) {
    Opened result;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {{}, QStringLiteral("The decompressor could not be started.")};
    zs.next_in = const_cast<Bytef *>(data);
    zs.avail_in = uInt(size);
    QByteArray out;
    char buffer[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        const auto produced = qsizetype(sizeof buffer - zs.avail_out);
        if (int64_t(out.size()) + produced > maxPlain) {
            inflateEnd(&zs);
            return {
                {},
                QStringLiteral("The file's contents are larger than the limit of %1 MB; the file is refused.")
                    .arg(maxPlain / (1024 * 1024))};
        }
        out.append(buffer, produced);
    }
    const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!complete) return {{}, QStringLiteral("The file's compressed contents are damaged.")};
    result.data = std::move(out);
    return result;
}

Opened failure(const QString &message) {
    return {{}, message};
}

} // namespace

QString exportPassphrase() {
    return settingText(QStringLiteral("export/passphrase"), QStringLiteral("gorm"));
}
QString filePassphrase() {
    return settingText(QStringLiteral("export/filepassphrase"), QStringLiteral("pinecork"));
}

int64_t maxPlainBytes() {
    const int64_t mb = setting(QStringLiteral("export/maxplainmb"), 1024).toLongLong();
    return (mb > 0 ? mb : 1024) * 1024 * 1024;
}

int keyDerivations() {
    std::lock_guard lock(g_cache.mutex);
    return g_cache.derivations;
}

QByteArray seal(const QByteArray &plain, const QString &passphrase, int level, const KdfParams &kdf) {
    ensureSodium();
    if (!kdfInBounds(kdf)) throw std::invalid_argument("key derivation parameters out of bounds");
    const QByteArray phrase = passphrase.toUtf8();
    const Salt salt = saltFor(phrase);
    Key key{};
    if (!deriveKey(phrase, salt, kdf, key)) throw std::runtime_error("not enough memory to derive the key");
    const Check check = keyCheck(key);
    std::array<unsigned char, kNonceBytes> nonce{};
    randombytes_buf(nonce.data(), nonce.size());

    QByteArray out;
    out.append(kMagic, 4).append(char(kVersion)).append(char(kAlgArgon2id13));
    putU32(out, kdf.opsLimit);
    putU32(out, kdf.memLimitKiB);
    out.append(reinterpret_cast<const char *>(salt.data()), qsizetype(salt.size()));
    out.append(reinterpret_cast<const char *>(check.data()), qsizetype(check.size()));
    out.append(reinterpret_cast<const char *>(nonce.data()), qsizetype(nonce.size()));

    const QByteArray packed = compress(plain, level);
    const qsizetype headerSize = out.size();
    out.resize(headerSize + packed.size() + qsizetype(kTagBytes));
    auto *header = reinterpret_cast<unsigned char *>(out.data());
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        header + headerSize, &written, reinterpret_cast<const unsigned char *>(packed.constData()),
        size_t(packed.size()), header, size_t(headerSize), nullptr, nonce.data(), key.data());
    out.resize(headerSize + qsizetype(written));
    sodium_memzero(key.data(), key.size());
    return out;
}

Opened open(const QByteArray &container, const QString &passphrase, int64_t maxPlain) {
    ensureSodium();
    if (maxPlain < 0) maxPlain = maxPlainBytes();
    const auto *p = reinterpret_cast<const unsigned char *>(container.constData());
    const size_t size = size_t(container.size());
    if (size == 0) return failure(QStringLiteral("The file is empty."));
    if (size < 4) {
        return failure(memcmp(p, kMagic, size) == 0 ? QStringLiteral("The file is truncated.")
                                                    : QStringLiteral("This is not a VESK data file."));
    }
    if (memcmp(p, kMagic, 4) != 0) return failure(QStringLiteral("This is not a VESK data file."));
    if (size < kHeaderBytes + kTagBytes) return failure(QStringLiteral("The file is truncated."));
    if (p[4] != kVersion)
        return failure(
            QStringLiteral("The file has format version %1, which this version of VESK cannot read.")
                .arg(int(p[4])));
    if (p[5] != kAlgArgon2id13) return failure(QStringLiteral("The file names an unknown key derivation."));
    const KdfParams kdf{getU32(p + 6), getU32(p + 10)};
    if (!kdfInBounds(kdf))
        return failure(
            QStringLiteral("The file's key derivation settings (%1 passes, %2 KiB) are outside the "
                           "accepted bounds; the file is refused.")
                .arg(kdf.opsLimit)
                .arg(kdf.memLimitKiB));
    Salt salt{};
    Check check{};
    memcpy(salt.data(), p + 14, salt.size());
    memcpy(check.data(), p + 14 + kSaltBytes, check.size());
    const unsigned char *nonce = p + 14 + kSaltBytes + kCheckBytes;

    Key key{};
    if (!deriveKey(passphrase.toUtf8(), salt, kdf, key))
        return failure(QStringLiteral("Not enough memory to derive the file's key."));
    if (sodium_memcmp(keyCheck(key).data(), check.data(), check.size()) != 0)
        return failure(
            QStringLiteral("The file was enciphered with another pass phrase (or its header is damaged)."));

    const size_t cipherSize = size - kHeaderBytes;
    std::vector<unsigned char> packed(cipherSize - kTagBytes);
    unsigned long long packedSize = 0;
    const int rc =
        crypto_aead_xchacha20poly1305_ietf_decrypt(packed.data(), &packedSize, nullptr, p + kHeaderBytes,
                                                   cipherSize, p, kHeaderBytes, nonce, key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) return failure(QStringLiteral("The file is damaged, truncated or has been altered."));
    return inflateCapped(packed.data(), size_t(packedSize), maxPlain);
}

QByteArray encryptText(const QString &text, const QString &passphrase) {
    QByteArray hex = seal(text.toUtf8(), passphrase).toHex();
    hex.append('\n');
    return hex;
}

Opened decryptHex(const QByteArray &hexText, const QString &passphrase, int64_t maxPlain) {
    const QByteArray digits = hexText.trimmed();
    if (digits.isEmpty()) return failure(QStringLiteral("The file is empty."));
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return failure(
                QStringLiteral("This is not a VESK data file: it is not one line of hexadecimal digits."));
    }
    if (digits.size() % 2 != 0)
        return failure(QStringLiteral("The file is truncated or damaged (odd number of digits)."));
    return open(QByteArray::fromHex(digits), passphrase, maxPlain);
}

QString decryptToText(const QByteArray &hexText, const QString &passphrase, QString *error) {
    Opened o = decryptHex(hexText, passphrase);
    if (error) *error = o.error;
    return o.ok() ? QString::fromUtf8(o.data) : QString();
}

namespace {
QString writeCopy(const QString &path, const QByteArray &data, QString *error) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        if (error) *error = QStringLiteral("Could not write %1: %2").arg(path, out.errorString());
        return {};
    }
    return path;
}

bool readAll(const QString &path, QByteArray &data, QString *error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Could not read %1: %2").arg(path, in.errorString());
        return false;
    }
    data = in.readAll();
    return true;
}
} // namespace

QString encryptFile(const QString &sourcePath, const QString &passphrase, QString *error) {
    QByteArray plain;
    if (!readAll(sourcePath, plain, error)) return {};
    try {
        return writeCopy(sourcePath + QStringLiteral("-encrypted"), seal(plain, passphrase, Z_BEST_SPEED),
                         error);
    } catch (const std::exception &e) {
        if (error)
            *error =
                QStringLiteral("%1 could not be enciphered: %2").arg(sourcePath, QString::fromUtf8(e.what()));
        return {};
    }
}

QString decryptFile(const QString &sourcePath, const QString &passphrase, QString *error) {
    QByteArray container;
    if (!readAll(sourcePath, container, error)) return {};
    Opened o = open(container, passphrase);
    if (!o.ok()) {
        if (error) *error = o.error;
        return {};
    }
    return writeCopy(sourcePath + QStringLiteral("-decrypted"), o.data, error);
}

} // namespace vesk::cdat

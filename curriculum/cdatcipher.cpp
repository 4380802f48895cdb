/*
 * Enciphers bytes into a self-describing container and opens such containers again, with a key
 * derived from a pass phrase by Argon2id and cached per phrase. seal compresses with zlib or zstd,
 * writes a version 2 header and enciphers the compressed body with XChaCha20-Poly1305, using the
 * whole header as associated data. open checks the header, the phrase's salt and a key check value
 * before deciphering, so a different phrase is reported apart from damage; it then decompresses
 * under a cap scaled to the compressed size. The hex-line and file helpers build on seal and open.
 */
#include "curriculum/cdatcipher.h"

#include "app/settings.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace vesk::cdat {
namespace {

// Every container starts with these four bytes, and readHeader refuses anything else.
constexpr char kMagic[4] = {'V', 'S', 'K', 'C'};
// Version 1 containers are only read; seal always writes version 2.
constexpr uint8_t kVersion1 = 1, kVersion2 = 2;
constexpr uint8_t kAlgArgon2id13 = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kCheckBytes = 16;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// The nonce is 24 bytes, the key 32 and the tag 16, so the version 1 header is 70 bytes and the
// version 2 header is 80.
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Version 1: magic, version, algorithm, ops, mem, salt, check, nonce.
constexpr size_t kHeader1Bytes = 4 + 1 + 1 + 4 + 4 + kSaltBytes + kCheckBytes + kNonceBytes;
// Version 2: magic, version, algorithm, codec, 0, ops, mem, plain size, salt, check, nonce.
constexpr size_t kHeader2Bytes = 4 + 1 + 1 + 1 + 1 + 4 + 4 + 8 + kSaltBytes + kCheckBytes + kNonceBytes;
// The phrase-derived salt must have the length crypto_pwhash expects.
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
// The configured passes must reach libsodium's minimum; this is checked at compile time.
static_assert(kKdfOps >= crypto_pwhash_OPSLIMIT_MIN);

using Key = std::array<unsigned char, kKeyBytes>;
using Salt = std::array<unsigned char, kSaltBytes>;
using Check = std::array<unsigned char, kCheckBytes>;

void ensureSodium() {
    // sodium_init runs once per process; if it failed, every later call throws again instead of
    // retrying.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

void putU32(unsigned char *out, uint32_t v) {
    // Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}
void putU64(unsigned char *out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}
uint32_t getU32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t getU64(const unsigned char *p) {
    // Two little-endian 32-bit halves, low half first, matching the layout putU64 writes.
    return uint64_t(getU32(p)) | uint64_t(getU32(p + 4)) << 32;
}

// The salt belongs to the pass phrase: the same phrase always gives the same salt,
// which is what lets a batch of files share one derived key.
Salt saltFor(const QByteArray &phrase) {
    Salt salt{};
    static const QByteArray label("VESK cdat salt v1:");
    crypto_generichash_state st;
    // Unkeyed BLAKE2b with a 16-byte output, over the label followed by the phrase.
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
    // The label is hashed under the derived key, so the 16-byte result changes with the key and
    // can be compared in open before any deciphering.
    crypto_generichash(check.data(), check.size(), reinterpret_cast<const unsigned char *>(label),
                       sizeof label - 1, key.data(), key.size());
    return check;
}

struct KeyCache {
    // Guards both the map and the counter; deriveKey holds it during the whole derivation, so
    // concurrent calls with one phrase derive it only once.
    std::mutex mutex;
    // Keyed by the UTF-8 phrase; entries stay until forgetKeys.
    std::map<QByteArray, Key> keys;
    // Counts actual derivations only, not cache hits; keyDerivations reports it.
    int derivations = 0;
} g_cache;

// Derives (or takes from the cache) the key of a pass phrase with the format's
// salt and parameters; nothing else is ever derived.
bool deriveKey(const QByteArray &phrase, Key &key) {
    std::lock_guard lock(g_cache.mutex);
    // A cache hit skips the memory-hard derivation entirely.
    if (auto it = g_cache.keys.find(phrase); it != g_cache.keys.end()) {
        key = it->second;
        return true;
    }
    ensureSodium();
    const Salt salt = saltFor(phrase);
    // kKdfMemKiB is in KiB, hence the factor of 1024 for the byte count that crypto_pwhash takes.
    if (crypto_pwhash(key.data(), key.size(), phrase.constData(), size_t(phrase.size()), salt.data(), kKdfOps,
                      size_t(kKdfMemKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false; // out of memory
    // Only successful derivations are counted and cached, so a failed one is tried again on the
    // next call.
    ++g_cache.derivations;
    g_cache.keys.emplace(phrase, key);
    return true;
}

Opened failure(const QString &message) {
    return {{}, message};
}

QString tooLarge(int64_t size, int64_t cap) {
    // Both sizes are shown in MB with one decimal; a cap of 268435456 bytes reads as 256.0.
    return QStringLiteral("The file's contents (%1 MB or more) are larger than the limit of %2 MB for a "
                          "file of its size; the file is refused.")
        .arg(double(size) / (1024 * 1024), 0, 'f', 1)
        .arg(double(cap) / (1024 * 1024), 0, 'f', 1);
}

const QString kDamaged = QStringLiteral("The file's compressed contents are damaged.");

// Inflates a zlib stream of at most cap bytes; anything beyond is refused, not cut.
Opened inflateZlib(const unsigned char *data, size_t size, int64_t cap) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return failure(QStringLiteral("The decompressor could not be started."));
    zs.next_in = const_cast<Bytef *>(data);
    zs.avail_in = uInt(size);
    QByteArray out;
    // Output is produced in steps of at most 64 KiB.
    char buffer[1 << 16];
    int rc = Z_OK;
    // Z_OK means more output may follow; Z_STREAM_END, Z_BUF_ERROR or any error ends the loop.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        const auto produced = qsizetype(sizeof buffer - zs.avail_out);
        // The cap is checked before appending, so out never exceeds it: with a 100 KiB cap, 64 KiB
        // already held and 64 KiB more produced, the file is refused at 128 KiB.
        if (int64_t(out.size()) + produced > cap) {
            inflateEnd(&zs);
            return failure(tooLarge(int64_t(out.size()) + produced, cap));
        }
        out.append(buffer, produced);
    }
    // A stream that stops early, or one followed by extra input, counts as damaged.
    const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!complete) return failure(kDamaged);
    return {std::move(out), {}};
}

// Decompresses a zstd frame that must give exactly plainSize bytes.
Opened inflateZstd(const unsigned char *data, size_t size, size_t plainSize) {
    // The buffer takes the declared size up front, which readHeader has already held under the
    // cap.
    QByteArray out(qsizetype(plainSize), Qt::Uninitialized);
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!dctx) return failure(QStringLiteral("The decompressor could not be started."));
    // No window beyond what the declared size needs.
    ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, 27);
    ZSTD_inBuffer in{data, size, 0};
    ZSTD_outBuffer o{out.data(), size_t(out.size()), 0};
    size_t rc = 1;
    // A return of 0 means the frame is complete and fully flushed.
    while (rc != 0) {
        const size_t before = in.pos + o.pos;
        rc = ZSTD_decompressStream(dctx.get(), &o, &in);
        if (ZSTD_isError(rc)) return failure(kDamaged);
        if (rc != 0 && in.pos + o.pos == before) return failure(kDamaged); // stalled: cut or too long
    }
    // Input left over, or fewer bytes than declared, is also treated as damage.
    if (in.pos != in.size || o.pos != o.size) return failure(kDamaged);
    return {std::move(out), {}};
}

} // namespace

QString exportPassphrase() {
    return settingText(QStringLiteral("export/passphrase"), QStringLiteral("gorm"));
}
QString filePassphrase() {
    return settingText(QStringLiteral("export/filepassphrase"), QStringLiteral("pinecork"));
}

int64_t maxPlainBytes() {
    const int64_t mb = setting(QStringLiteral("export/maxplainmb"), 256).toLongLong();
    // A setting of 0 or below falls back to 256; the default of 256 gives 268435456 bytes.
    return (mb > 0 ? mb : 256) * 1024 * 1024;
}

int64_t plainCapFor(int64_t compressedBytes, int64_t absoluteCap) {
    // A negative compressed size counts as 0, which leaves kRatioAllowance; the smaller of this
    // and the absolute cap is used.
    const int64_t byRatio = std::max<int64_t>(0, compressedBytes) * kMaxRatio + kRatioAllowance;
    return std::min(byRatio, absoluteCap);
}

int keyDerivations() {
    std::lock_guard lock(g_cache.mutex);
    return g_cache.derivations;
}

void forgetKeys() {
    std::lock_guard lock(g_cache.mutex);
    // The cached keys are wiped before their map entries are freed.
    for (auto &entry : g_cache.keys)
        sodium_memzero(entry.second.data(), entry.second.size());
    g_cache.keys.clear();
}

QByteArray seal(const QByteArray &plain, const QString &passphrase, Codec codec) {
    ensureSodium();
    const QByteArray phrase = passphrase.toUtf8();
    Key key{};
    // seal throws where open would return a failure, and encryptFile turns that into an error
    // text.
    if (!deriveKey(phrase, key)) throw std::runtime_error("not enough memory to derive the key");
    const size_t plainSize = size_t(plain.size());
    // The buffer holds the header, the worst-case compressed size and the tag; it is trimmed once
    // the real size is known.
    const size_t bound =
        codec == Codec::Zstd ? ZSTD_compressBound(plainSize) : size_t(compressBound(uLong(plainSize)));
    QByteArray out(qsizetype(kHeader2Bytes + bound + kTagBytes), Qt::Uninitialized);
    auto *h = reinterpret_cast<unsigned char *>(out.data());
    memcpy(h, kMagic, 4);
    // The layout is magic at 0, version at 4, algorithm at 5, codec at 6, a zero byte at 7 that
    // readHeader requires, ops at 8, memory at 12, plain size at 16, salt at 24, check at 40,
    // nonce at 56 and body at 80.
    h[4] = kVersion2;
    h[5] = kAlgArgon2id13;
    h[6] = static_cast<unsigned char>(codec);
    h[7] = 0;
    putU32(h + 8, kKdfOps);
    putU32(h + 12, kKdfMemKiB);
    putU64(h + 16, plainSize);
    const Salt salt = saltFor(phrase);
    const Check check = keyCheck(key);
    memcpy(h + 24, salt.data(), salt.size());
    memcpy(h + 24 + kSaltBytes, check.data(), check.size());
    unsigned char *nonce = h + 24 + kSaltBytes + kCheckBytes;
    // A fresh random nonce for each call, so sealing the same data twice with the cached key gives
    // different output.
    randombytes_buf(nonce, kNonceBytes);

    // Compressed straight into place, then enciphered in place.
    unsigned char *body = h + kHeader2Bytes;
    size_t packed = bound;
    if (codec == Codec::Zstd) {
        packed = ZSTD_compress(body, bound, plain.constData(), plainSize, kZstdLevel);
        if (ZSTD_isError(packed)) throw std::runtime_error("compression failed");
    } else {
        uLongf size = uLongf(bound);
        // zlib compresses at its fastest level.
        if (compress2(body, &size, reinterpret_cast<const Bytef *>(plain.constData()), uLong(plainSize),
                      Z_BEST_SPEED) != Z_OK)
            throw std::runtime_error("compression failed");
        packed = size_t(size);
    }
    // The body is enciphered in place, with the tag written right after it; the 80-byte header,
    // nonce included, is authenticated, so altering any header byte makes open fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(body, body + packed, nullptr, body, packed, h,
                                                        kHeader2Bytes, nullptr, nonce, key.data());
    // Only the local copy is wiped; the cache keeps its own copy.
    sodium_memzero(key.data(), key.size());
    // A 1000-byte plain text compressed to 300 bytes gives 80 + 300 + 16 = 396 bytes.
    out.truncate(qsizetype(kHeader2Bytes + packed + kTagBytes));
    return out;
}

namespace {

struct Header {
    uint8_t version = 0;
    Codec codec = Codec::Zlib;
    uint64_t plainSize = 0; // version 2 only
    size_t bytes = 0;       // header length
    const unsigned char *salt = nullptr;
    const unsigned char *check = nullptr;
    const unsigned char *nonce = nullptr;
};

// Reads and judges the header without deriving anything; the error is empty when
// the header may be the pass phrase's own.
QString readHeader(const unsigned char *p, size_t size, const QByteArray &phrase, int64_t maxPlain,
                   Header &h) {
    if (size == 0) return QStringLiteral("The file is empty.");
    // Input shorter than the magic is called truncated when its bytes begin the magic, so "VS" is
    // truncated and "XY" is not a data file.
    if (size < 4)
        return memcmp(p, kMagic, size) == 0 ? QStringLiteral("The file is truncated.")
                                            : QStringLiteral("This is not a VESK data file.");
    if (memcmp(p, kMagic, 4) != 0) return QStringLiteral("This is not a VESK data file.");
    if (size < 5) return QStringLiteral("The file is truncated.");
    h.version = p[4];
    if (h.version != kVersion1 && h.version != kVersion2)
        return QStringLiteral("The file has format version %1, which this version of VESK cannot read.")
            .arg(int(h.version));
    h.bytes = h.version == kVersion1 ? kHeader1Bytes : kHeader2Bytes;
    // Each header must be followed by at least a tag; an empty body passes this check.
    if (size < h.bytes + kTagBytes) return QStringLiteral("The file is truncated.");
    if (p[5] != kAlgArgon2id13) return QStringLiteral("The file names an unknown key derivation.");
    const unsigned char *params = p + 6;
    if (h.version == kVersion2) {
        if (p[6] != uint8_t(Codec::Zlib) && p[6] != uint8_t(Codec::Zstd))
            return QStringLiteral("The file names an unknown compression (%1).").arg(int(p[6]));
        h.codec = Codec(p[6]);
        // The reserved byte must be zero, which seal always writes.
        if (p[7] != 0) return QStringLiteral("The file's header is damaged.");
        params = p + 8;
        h.plainSize = getU64(p + 16);
    }
    const uint32_t ops = getU32(params), memKiB = getU32(params + 4);
    // Only the format's own passes and memory are accepted, so a file that names others is refused
    // before anything is derived.
    if (ops != kKdfOps || memKiB != kKdfMemKiB)
        return QStringLiteral("The file's key derivation settings (%1 passes, %2 KiB) are not those of this "
                              "format; the file is refused.")
            .arg(ops)
            .arg(memKiB);
    // The version 1 salt follows magic, version, algorithm, ops and memory at 14; version 2 adds
    // codec, a zero byte and the plain size, putting it at 24.
    h.salt = p + (h.version == kVersion1 ? 14 : 24);
    h.check = h.salt + kSaltBytes;
    h.nonce = h.check + kCheckBytes;
    const Salt salt = saltFor(phrase);
    // The salt depends only on the phrase, so a mismatch shows another phrase without paying for a
    // key derivation.
    if (sodium_memcmp(h.salt, salt.data(), salt.size()) != 0)
        return QStringLiteral(
            "The file was enciphered with another pass phrase (or its header is damaged): its salt is not "
            "the pass phrase's.");
    if (h.version == kVersion2) {
        // The cap is scaled by this file's body size, so a declared plain size far beyond what the
        // body could give is refused before decompressing.
        const int64_t cap = plainCapFor(int64_t(size - h.bytes - kTagBytes), maxPlain);
        if (h.plainSize > uint64_t(cap))
            return tooLarge(int64_t(std::min<uint64_t>(h.plainSize, INT64_MAX)), cap);
    }
    return {};
}

} // namespace

Opened open(const QByteArray &container, const QString &passphrase, int64_t maxPlain) {
    ensureSodium();
    // A negative maxPlain means the limit from settings.
    if (maxPlain < 0) maxPlain = maxPlainBytes();
    const auto *p = reinterpret_cast<const unsigned char *>(container.constData());
    const size_t size = size_t(container.size());
    const QByteArray phrase = passphrase.toUtf8();
    Header h;
    if (const QString why = readHeader(p, size, phrase, maxPlain, h); !why.isEmpty()) return failure(why);

    Key key{};
    if (!deriveKey(phrase, key))
        return failure(QStringLiteral("Not enough memory to derive the file's key."));
    // The stored check value is compared before deciphering, so a key that differs is reported as
    // another pass phrase, not as damage.
    if (sodium_memcmp(keyCheck(key).data(), h.check, kCheckBytes) != 0)
        return failure(
            QStringLiteral("The file was enciphered with another pass phrase (or its header is damaged)."));

    // readHeader guaranteed that size is at least h.bytes plus kTagBytes, so this cannot wrap
    // below zero.
    const size_t packedSize = size - h.bytes - kTagBytes;
    // At least one byte is allocated, so an empty body still has a buffer to write into.
    std::unique_ptr<unsigned char[]> packed(new unsigned char[packedSize ? packedSize : 1]);
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(packed.get(), nullptr, p + h.bytes,
                                                                       packedSize, p + h.bytes + packedSize,
                                                                       p, h.bytes, h.nonce, key.data());
    sodium_memzero(key.data(), key.size());
    // The tag failing covers any change to the header, the body or the tag itself.
    if (rc != 0) return failure(QStringLiteral("The file is damaged, truncated or has been altered."));
    // Version 1 is always zlib and declares no plain size; zlib output in version 2 must match its
    // declared size exactly.
    if (h.version == kVersion1 || h.codec == Codec::Zlib) {
        Opened o = inflateZlib(packed.get(), packedSize, plainCapFor(int64_t(packedSize), maxPlain));
        if (o.ok() && h.version == kVersion2 && uint64_t(o.data.size()) != h.plainSize)
            return failure(kDamaged);
        return o;
    }
    return inflateZstd(packed.get(), packedSize, size_t(h.plainSize));
}

QByteArray toHexLine(const QByteArray &bytes) {
    static const char digits[] = "0123456789abcdef";
    // Two digits per byte and a closing newline: the bytes 0x0a and 0xff give "0aff\n", 5 bytes
    // long.
    QByteArray hex(bytes.size() * 2 + 1, Qt::Uninitialized);
    char *o = hex.data();
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        *o++ = digits[v >> 4];
        *o++ = digits[v & 15];
    }
    *o = '\n';
    return hex;
}

bool fromHexLine(const QByteArray &hexText, QByteArray &bytes) {
    // The table gives each hex digit its value in either case, and every other byte -1.
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 10; ++i)
            t['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i)
            t['a' + i] = t['A' + i] = static_cast<signed char>(10 + i);
        return t;
    }();
    const auto *p = reinterpret_cast<const unsigned char *>(hexText.constData());
    size_t begin = 0, end = size_t(hexText.size());
    // Whitespace around the digits is skipped, but whitespace between them fails.
    while (begin < end && std::isspace(p[begin]))
        ++begin;
    while (end > begin && std::isspace(p[end - 1]))
        --end;
    // An odd count of characters is refused before anything is decoded.
    if ((end - begin) % 2 != 0) return false;
    bytes.resize(qsizetype((end - begin) / 2));
    auto *o = reinterpret_cast<unsigned char *>(bytes.data());
    for (size_t i = begin; i < end; i += 2) {
        const int hi = table[p[i]], lo = table[p[i + 1]];
        // A -1 in either digit sets the sign bit of the OR.
        if ((hi | lo) < 0) return false;
        *o++ = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

QByteArray encryptBytes(const QByteArray &utf8, const QString &passphrase) {
    // seal is used with its default codec, and its binary output is turned into one line of hex.
    return toHexLine(seal(utf8, passphrase));
}

QByteArray encryptText(const QString &text, const QString &passphrase) {
    return encryptBytes(text.toUtf8(), passphrase);
}

Opened decryptHex(const QByteArray &hexText, const QString &passphrase, int64_t maxPlain) {
    QByteArray container;
    if (!fromHexLine(hexText, container)) {
        // Tell a cut file from something that is not hexadecimal at all.
        const QByteArray digits = hexText.trimmed();
        const bool allHex = std::all_of(digits.begin(), digits.end(),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        // Only hex digits but not a valid line means an odd count, which is reported as a cut
        // file.
        if (allHex)
            return failure(QStringLiteral("The file is truncated or damaged (odd number of digits)."));
        return failure(
            QStringLiteral("This is not a VESK data file: it is not one line of hexadecimal digits."));
    }
    // Input that is empty or only whitespace decodes to zero bytes and is reported as empty.
    if (container.isEmpty()) return failure(QStringLiteral("The file is empty."));
    return open(container, passphrase, maxPlain);
}

QString decryptToText(const QByteArray &hexText, const QString &passphrase, QString *error) {
    Opened o = decryptHex(hexText, passphrase);
    // error is written on success too, taking o.error from that result.
    if (error) *error = o.error;
    return o.ok() ? QString::fromUtf8(o.data) : QString();
}

namespace {
QString writeCopy(const QString &path, const QByteArray &data, QString *error) {
    QSaveFile out(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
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
        // The copy goes to "<source>-encrypted"; on any failure the returned path is empty and
        // error, when given, is set.
        return writeCopy(sourcePath + QStringLiteral("-encrypted"), seal(plain, passphrase), error);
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
    // The plain bytes go to "<source>-decrypted"; any failure from open leaves no file and returns
    // an empty path.
    return writeCopy(sourcePath + QStringLiteral("-decrypted"), o.data, error);
}

} // namespace vesk::cdat

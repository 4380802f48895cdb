/*
 * Packs a task's resume state into a versioned record and reads it back. packState nests the
 * task's own archive as a byte array after a magic tag, a version, the definition name, its
 * fingerprint and the random generator's state. unpackState accepts only a record with the same
 * tag and version that reads whole. restoreState applies a record all or nothing. The fingerprints
 * are SHA-256 hashes of a definition's name and columns and, for a checked one, its lines.
 */
#include "tasks/kit/resumestate.h"

#include "app/rng.h"
#include "tasks/kit/taskdefinition.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>

namespace vesk::kit {
namespace {
const QByteArray kMagic = QByteArrayLiteral("VESK-RESUME");
constexpr qint32 kVersion = 1;
} // namespace

StateArchive::StateArchive() : stream_(&buffer_, QIODevice::WriteOnly), loading_(false) {
    // Writer and reader pin the same stream version so the value encodings agree.
    stream_.setVersion(QDataStream::Qt_6_0);
}

StateArchive::StateArchive(const QByteArray &bytes) : buffer_(bytes), stream_(buffer_), loading_(true) {
    stream_.setVersion(QDataStream::Qt_6_0);
}

qint64 StateArchive::bytesLeft() const {
    return stream_.device()->bytesAvailable();
}

// Peeks rather than reads, so the count stays in place for the value's own read. A count of 100
// with only 50 bytes after it fails the archive before Qt allocates anything.
bool StateArchive::nextCountFits() {
    if (failed_) return false;
    char raw[4];
    if (stream_.device()->peek(raw, sizeof raw) != sizeof raw) {
        failed_ = true;
        return false;
    }
    // The stream keeps Qt's default byte order; all ones marks a null value.
    const quint32 n = qFromBigEndian<quint32>(raw);
    if (n != 0xffffffffu && static_cast<qint64>(n) > bytesLeft() - qint64(sizeof raw)) failed_ = true;
    return !failed_;
}

QByteArray packState(Resumable &task, const QString &definition, const QByteArray &fingerprint) {
    StateArchive state;
    task.resumeState(state);
    StateArchive record;
    QByteArray magic = kMagic;
    qint32 version = kVersion;
    QString name = definition;
    QByteArray print = fingerprint;
    QByteArray random = QByteArray::fromStdString(randomState());
    QByteArray payload = state.bytes();
    record(magic)(version)(name)(print)(random)(payload);
    return record.bytes();
}

std::optional<ResumeRecord> unpackState(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    StateArchive in(bytes);
    QByteArray magic, random;
    qint32 version = 0;
    ResumeRecord r;
    in(magic)(version);
    if (!in.ok() || magic != kMagic || version != kVersion) return std::nullopt;
    in(r.definition)(r.fingerprint)(random)(r.payload);
    // A record is rejected when bytes are left over, just as when it is too short.
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    r.random = random.toStdString();
    return r;
}

bool restoreState(Resumable &task, const ResumeRecord &record) {
    // What the task holds now, to put back if the record does not read whole.
    StateArchive before;
    task.resumeState(before);
    const std::string randomBefore = randomState();

    StateArchive in(record.payload);
    task.resumeState(in);
    if (in.ok() && in.atEnd() && restoreRandomState(record.random)) return true;

    StateArchive back(before.bytes());
    task.resumeState(back);
    restoreRandomState(randomBefore);
    return false;
}

namespace {

// Each text is prefixed with its byte count, so "ab" then "c" hashes differently from "a" then
// "bc".
void addText(QCryptographicHash &h, const QString &text) {
    const QByteArray b = text.toUtf8();
    const qint64 n = b.size();
    h.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
    h.addData(b);
}

void addColumns(QCryptographicHash &h, const TaskDefinition &definition) {
    addText(h, definition.name());
    QStringList columns = definition.columns().keys();
    // Sorted so the hash depends only on the column names and values, not on the order keys()
    // lists them in.
    std::sort(columns.begin(), columns.end());
    for (const QString &c : columns) {
        addText(h, c);
        addText(h, definition.columns().value(c));
    }
}

} // namespace

QByteArray definitionFingerprint(const Checked &definition) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    addColumns(h, definition.definition);
    for (const CheckedLine &line : definition.lines)
        addText(h, line.joined());
    return h.result();
}

QByteArray definitionFingerprint(const TaskDefinition &definition) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    addColumns(h, definition);
    return h.result();
}

} // namespace vesk::kit

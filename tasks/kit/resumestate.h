#pragma once
// What a task keeps between trials so that a run cut short by a crash or a power
// cut can go on where it stopped. A task declares its state once, in one function
// that both writes and reads it, and marks the point between two trials:
//
//   class Engine : public kit::Resumable {
//       void resumeState(kit::StateArchive &a) override { a(pi_)(order_)(points_); }
//       void present() {
//           p_.checkpoint(*this); // stored with the last trial line, or restored
//           ...                   // the next trial, from pi_
//       }
//   };
//
// The kit stores the state with the trial lines given since the last checkpoint,
// in one transaction, together with the random generator as it stands. A task
// whose state cannot be rebuilt says why in cannotResume(); its unfinished runs
// start afresh and the experimenter is told why.
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vesk::kit {

class Checked;
class TaskDefinition;

// The study's choice for unfinished runs (vesk.ini): "ask" (the default: one
// question, continue preselected), "auto" (continue without asking) or "off"
// (every run starts afresh).
inline constexpr const char *kResumeSetting = "tasks/resume";

// Writes values to bytes, or reads them back in the same order into the same
// variables. Reading stops at the first damaged value (ok() false).
class StateArchive {
  public:
    StateArchive();                                 // writes
    explicit StateArchive(const QByteArray &bytes); // reads
    StateArchive(const StateArchive &) = delete;
    StateArchive &operator=(const StateArchive &) = delete;

    bool loading() const { return loading_; }
    bool ok() const { return !failed_; }
    // A task's own check of a value it read (an index within its list, ...).
    void require(bool condition) {
        if (loading_ && !condition) failed_ = true;
    }
    // What was written so far.
    const QByteArray &bytes() const { return buffer_; }
    // True when reading used every byte.
    bool atEnd() const { return stream_.atEnd(); }

    template <class T> StateArchive &operator()(T &value) {
        io(value);
        return *this;
    }

  private:
    template <class T> void primitive(T &v) {
        if (failed_) return;
        if (loading_) {
            stream_ >> v;
            if (stream_.status() != QDataStream::Ok) failed_ = true;
        } else {
            stream_ << v;
        }
    }
    template <class T> void io(T &v) {
        if constexpr (std::is_enum_v<T>) {
            auto u = static_cast<qint64>(v);
            primitive(u);
            if (loading_ && !failed_) v = static_cast<T>(u);
        } else if constexpr (std::is_same_v<T, bool>) {
            primitive(v);
        } else if constexpr (std::is_integral_v<T>) {
            qint64 x = static_cast<qint64>(v);
            primitive(x);
            if (!loading_ || failed_) return;
            if constexpr (std::is_unsigned_v<T>) {
                if (x < 0 || static_cast<uint64_t>(x) > std::numeric_limits<T>::max()) failed_ = true;
            } else {
                if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) failed_ = true;
            }
            if (!failed_) v = static_cast<T>(x);
        } else if constexpr (std::is_floating_point_v<T>) {
            double d = static_cast<double>(v);
            primitive(d);
            if (loading_ && !failed_) v = static_cast<T>(d);
        } else {
            qtValue(v); // QString, QStringList, QByteArray, QColor
        }
    }
    template <class T> void io(std::vector<T> &v) {
        qint64 n = static_cast<qint64>(v.size());
        io(n);
        if (failed_) return;
        if (loading_) {
            // A damaged count cannot make a huge vector: no entry takes less than a byte.
            if (n < 0 || n > bytesLeft()) {
                failed_ = true;
                return;
            }
            v.assign(static_cast<size_t>(n), T{});
        }
        for (T &x : v)
            io(x);
    }

    template <class T, size_t N> void io(std::array<T, N> &v) {
        qint64 n = static_cast<qint64>(N);
        io(n);
        if (loading_ && n != static_cast<qint64>(N)) failed_ = true;
        for (T &x : v)
            io(x);
    }

    // Values in Qt's own stream format. Strings and byte arrays are a 32-bit byte
    // count and the bytes, lists a 32-bit count and the entries: every count read
    // back is checked against the bytes left before anything is allocated.
    template <class T> void qtValue(T &v) {
        if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
            if (loading_ && !nextCountFits()) return;
        }
        primitive(v);
    }
    template <class T> void qtValue(QList<T> &list) {
        if (!loading_) {
            primitive(list);
            return;
        }
        // No entry takes less than a byte; a string or byte array not less than its count.
        constexpr qint64 leastBytes = std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> ? 4 : 1;
        quint32 n = 0;
        primitive(n);
        if (!failed_ && static_cast<qint64>(n) * leastBytes > bytesLeft()) failed_ = true;
        if (failed_) return;
        QList<T> read;
        read.reserve(static_cast<qsizetype>(n));
        for (quint32 k = 0; k < n && !failed_; ++k) {
            T x{};
            qtValue(x);
            read.append(std::move(x));
        }
        if (!failed_) list = std::move(read);
    }
    qint64 bytesLeft() const;
    // Peeks at the byte count of the string or byte array that comes next; false
    // (and the archive failed) when the bytes after it cannot hold it.
    bool nextCountFits();

    QByteArray buffer_;
    QDataStream stream_;
    bool loading_;
    bool failed_ = false;
};

class Resumable {
  public:
    virtual ~Resumable() = default;
    // Every value the next trial needs, written or read in one place (see StateArchive).
    virtual void resumeState(StateArchive &archive) = 0;
    // Why this task's unfinished runs cannot be continued; empty when they can.
    virtual QString cannotResume() const { return {}; }
};

// A stored resume record: which definition, the generator and the task's state.
struct ResumeRecord {
    QString definition;
    QByteArray fingerprint;
    std::string random;
    QByteArray payload;
};

// The record of the task's state now, for the definition it plays.
QByteArray packState(Resumable &task, const QString &definition, const QByteArray &fingerprint);
// The record in bytes; nothing when they are not one.
std::optional<ResumeRecord> unpackState(const QByteArray &bytes);
// Restores the task and the random generator from a record. False when the record
// does not read back whole: task and generator are then as they were.
bool restoreState(Resumable &task, const ResumeRecord &record);

// What a continued run must still match: the definition's name, columns and lines.
QByteArray definitionFingerprint(const Checked &definition);
// The same for a definition a form reads by itself (its name and columns).
QByteArray definitionFingerprint(const TaskDefinition &definition);

} // namespace vesk::kit

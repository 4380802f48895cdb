/*
 * Holds the shared helpers declared in kelpounit.h, covering busy waits on the clock, sorting and
 * searching 16-bit arrays, three-letter site codes, private temporary names, locale codes, small
 * statistics and smoothing, and a PCM sine tone. The two wait functions read the vesk::clock()
 * counter. The tone routines work on the global fmt and Samples, and CreatePureSineTone
 * initialises fmt itself if InitAudioSys has not run. The locale helpers all read a single
 * overridable locale kept in localeOverride.
 */
#include "app/kelpounit.h"

#include "app/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

// While this is 0, zutimems uses the clock's own frequency instead.
int64_t Frequency = 0;

// Works out the elapsed milliseconds from counter ticks and spins until at least ms have passed.
// With freq 10,000,000 and ms 5, target is start plus 50,000 ticks. spinTowards gets that target
// as the point to aim for, and the loop stops only once the measured time reaches ms.
void zutimems(int ms) {
    if (ms <= 0) return;
    vesk::Clock &c = vesk::clock();
    const int64_t freq = Frequency ? Frequency : c.counterFrequency();
    const int64_t start = c.counter();
    int64_t now = c.counter();
    const auto elapsed = [&] { return static_cast<long double>(now - start) * 1000.0L / freq; };
    const int64_t target =
        start + static_cast<int64_t>(std::ceil(static_cast<long double>(ms) * freq / 1000.0L));
    while (elapsed() < ms) {
        c.spinTowards(target);
        now = c.counter();
    }
}

// Measures elapsed time on the 32-bit millisecond tick count. Unsigned subtraction keeps the
// difference correct across a wrap of the tick count. The counter target is passed to spinTowards
// only as the point to aim for.
void oldzutimems(int ms) {
    if (ms <= 0) return;
    vesk::Clock &c = vesk::clock();
    const uint32_t start = c.tickCount();
    const int64_t target = c.counter() + static_cast<int64_t>(ms) * c.counterFrequency() / 1000;
    while (static_cast<double>(ms) > static_cast<double>(static_cast<uint32_t>(c.tickCount() - start)))
        c.spinTowards(target);
}

// Needs values sorted in ascending order. It returns the index of a matching element, which may be
// any one of several equal values, or -1 when none matches. An empty array gives last = -1 and
// returns -1 at once. Computing the pivot as first + (last - first) / 2 avoids overflow.
int BinSearch(const Int16Array &values, int wanted) {
    int first = 0, last = static_cast<int>(values.size()) - 1;
    while (first <= last) {
        const int pivot = first + (last - first) / 2;
        if (values[pivot] == wanted) return pivot;
        if (wanted < values[pivot])
            last = pivot - 1;
        else
            first = pivot + 1;
    }
    return -1;
}

void QuickSort(Int16Array &values, int start, int stop) {
    const int n = static_cast<int>(values.size());
    // Clamps the range to the array, so out-of-range bounds sort only the part that exists, and an
    // empty array does nothing.
    start = std::max(start, 0);
    stop = std::min(stop, n - 1);
    // Hoare partition around the middle element; recurse into the smaller part and
    // loop over the larger one, so the stack stays shallow on any input.
    while (start < stop) {
        int left = start, right = stop;
        const int16_t pivot = values[start + (stop - start) / 2];
        do {
            while (values[left] < pivot)
                ++left;
            while (pivot < values[right])
                --right;
            if (left <= right) {
                std::swap(values[left], values[right]);
                ++left;
                --right;
            }
        } while (left <= right);
        // Recursing into the smaller side keeps the recursion depth at most about log2(n).
        if (right - start < stop - left) {
            if (start < right) QuickSort(values, start, right);
            start = left;
        } else {
            if (left < stop) QuickSort(values, left, stop);
            stop = right;
        }
    }
}

// Reads three capital letters as a base-26 number. For example, "ABC" gives 0*676 + 1*26 + 2 = 28.
// A wrong length or any character outside A..Z gives -1.
int sidaconvertonum(const QString &letters) {
    if (letters.size() != 3) return -1;
    int n = 0;
    for (QChar ch : letters) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) return -1;
        n = n * 26 + (ch.unicode() - 'A');
    }
    return n; // c1*676 + c2*26 + c3 - 45695 with A = 65
}

// The inverse of sidaconvertonum, where 17575 = 26^3 - 1, which is "ZZZ". For example, 28 gives a
// = 0, b = 1, c = 2, which is "ABC".
QString sidaconvertostr(int n) {
    if (n < 0 || n > 17575) return {};
    const int a = n / 676, b = (n - 676 * a) / 26, c = n - 676 * a - 26 * b;
    const QChar letters[3] = {QChar(a + 65), QChar(b + 65), QChar(c + 65)};
    return QString(letters, 3);
}

QString GetTemporaryFileName() {
    // A folder only this process may write to (mode 0700), removed at exit: a name
    // in it cannot be taken by anyone else and nothing is left behind.
    static std::unique_ptr<QTemporaryDir> dir;
    // Creates the folder again if it is missing or invalid. If the folder cannot be created, an
    // empty string is returned.
    if (!dir || !dir->isValid()) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vesk-XXXXXX"));
        if (!dir->isValid()) return {};
        if (QCoreApplication::instance())
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { dir.reset(); });
    }
    for (;;) {
        // Uses 24 random bits as six hex digits, such as tmp00a3f1.wmv, and draws again until the
        // name is not taken. Only the name is produced; no file is created.
        const QString name = dir->filePath(
            QStringLiteral("tmp%1.wmv")
                .arg(QRandomGenerator::system()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name)) return name;
    }
}

namespace {
// Reads VESK_LOCALE only once, on first use. If it is unset or empty, the system locale is used.
// setUserLocale replaces the value for the rest of the process.
QLocale &localeOverride() {
    static QLocale locale = [] {
        const QString env = qEnvironmentVariable("VESK_LOCALE");
        return env.isEmpty() ? QLocale::system() : QLocale(env);
    }();
    return locale;
}
} // namespace

QLocale userLocale() {
    return localeOverride();
}
void setUserLocale(const QLocale &locale) {
    localeOverride() = locale;
}

// Splits a locale name such as "sv_SE" into its language and country parts. A name with no country
// part gives an empty country.
QString GetLocaleInfo(const QLocale &locale, unsigned item) {
    const QStringList parts = locale.name().split(QLatin1Char('_'));
    switch (item) {
    case LOCALE_SISO639LANGNAME:
        return parts.value(0);
    case LOCALE_SISO3166CTRYNAME:
        return parts.value(1);
    default:
        throw std::runtime_error("GetLocaleInfo: unsupported locale item " + std::to_string(item));
    }
}

// Puts the country first, then the language, for example "SE sv".
QString GetISO639FromLCID(const QLocale &locale) {
    return GetLocaleInfo(locale, LOCALE_SISO3166CTRYNAME) + QLatin1Char(' ') +
           GetLocaleInfo(locale, LOCALE_SISO639LANGNAME);
}

// Only the country is compared, so any locale whose country is SE counts, whatever its language.
bool useSwedishTexts() {
    return GetISO639FromLCID(userLocale()).left(2) == QLatin1String("SE");
}

// Zeros are left out of both the sum and the count. For example, {0, 2, 4} gives 3. An empty
// vector or one with only zeros gives 0.
long double non_zero_mean(const std::vector<double> &values) {
    long double sum = 0;
    int count = 0;
    for (double v : values)
        if (v != 0) {
            sum += v;
            ++count;
        }
    return count ? sum / count : 0;
}

// Empty pieces are kept. For example, "a,,b" split on "," gives "a", "", "b", and an empty value
// gives one empty item.
void ParseDelimited(QStringList &list, const QString &value, const QString &delimiter) {
    list.clear();
    // An empty delimiter cannot split anything: the whole value is one item.
    if (delimiter.isEmpty()) {
        list << value;
        return;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = value.indexOf(delimiter, from);
        if (at < 0) {
            list << value.mid(from);
            return;
        }
        list << value.mid(from, at - from);
        from = at + delimiter.size();
    }
}

// Negative indices do nothing. The row range is clamped to the matrix, and any row too short for j
// or k is skipped.
void SwapCols(int j, int k, Matrix &matrix, int firstRow, int lastRow) {
    if (j < 0 || k < 0) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, static_cast<int>(matrix.size()) - 1);
    for (int r = firstRow; r <= lastRow; ++r) {
        auto &row = matrix[r];
        if (j < static_cast<int>(row.size()) && k < static_cast<int>(row.size())) std::swap(row[j], row[k]);
    }
}

// Sorts columns 0..lastColumn into ascending order of the values in row sortRow, using selection
// sort. Rows are swapped from firstRow up to rowBound - 1, so rowBound is exclusive. The keys are
// read again from matrix[sortRow] after each swap, so they move with the columns only when sortRow
// lies within those rows.
void Sortmat(Matrix &matrix, int sortRow, int lastColumn, int firstRow, int rowBound) {
    if (sortRow < 0 || sortRow >= static_cast<int>(matrix.size())) return;
    lastColumn = std::min(lastColumn, static_cast<int>(matrix[sortRow].size()) - 1);
    for (int j = 0; j <= lastColumn; ++j) {
        const auto &keys = matrix[sortRow];
        int smallest = j;
        for (int c = j + 1; c <= lastColumn; ++c)
            if (keys[c] < keys[smallest]) smallest = c;
        if (smallest != j) SwapCols(j, smallest, matrix, firstRow, rowBound - 1);
    }
}

void nsp(const std::vector<double> &v, int first, int last, std::vector<double> &vs) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(v.size()) - 1);
    // The range first..last of vs is overwritten, and values outside that range are left
    // unchanged.
    if (vs.size() < v.size()) vs.resize(v.size());
    for (int k = first; k <= last; ++k)
        vs[k] = v[k];
    if (last - first < 2) return; // fewer than three values: nothing to smooth
    const auto median3 = [](double a, double b, double c) {
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    };
    // Runs four passes of a median of three over the interior. The first pass reads from v. Later
    // passes work in place on vs, so vs[k-1] has already been replaced in the current pass. The
    // last value is never changed.
    for (int pass = 1; pass <= 4; ++pass) {
        const std::vector<double> &src = pass == 1 ? v : vs;
        for (int k = first + 1; k <= last - 1; ++k)
            vs[k] = median3(src[k - 1], src[k], src[k + 1]);
    }
    // Left end: a first value out of line with the next two is replaced. When b != c
    // it becomes 2b - c, the point that continues the line through b and c one step
    // to the left (the rule only fires when a lies beyond 3b - 2c, so a always moves
    // towards the run).
    const double a = vs[first], b = vs[first + 1], c = vs[first + 2];
    // For example, a = 10, b = 2, c = 1 gives (10 - 2) / (2 - 1) = 8, which is at least 2, so a
    // becomes 2*2 - 1 = 3. When b == c, a is replaced by c once it exceeds b by 0.02 or more.
    if (b != c) {
        if ((a - b) / (b - c) >= 2) vs[first] = 2 * b - c;
    } else if ((a - b) / 0.01 >= 2) {
        vs[first] = c;
    }
}

TWaveFormatEx fmt;
TWaveformSamples Samples;

// Sets up mono 32-bit PCM at 44100 Hz, where format tag 1 is PCM. This gives nBlockAlign = 1 * 32
// / 8 = 4 and nAvgBytesPerSec = 44100 * 4 = 176400.
void InitAudioSys() {
    fmt.wFormatTag = 1;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = 44100;
    fmt.wBitsPerSample = 32;
    fmt.nBlockAlign = fmt.nChannels * fmt.wBitsPerSample / 8;
    fmt.nAvgBytesPerSec = fmt.nSamplesPerSec * fmt.nBlockAlign;
    fmt.cbSize = 0;
}

// Fills Samples with a sine wave scaled to int32 full scale times volume. For example, 1000 ms
// gives 44100 samples. A negative or non-finite duration gives an empty buffer.
void CreatePureSineTone(double frequencyHz, double durationMs, double volume) {
    if (fmt.nSamplesPerSec == 0) InitAudioSys();
    const double rate = fmt.nSamplesPerSec;
    const double count = std::round(durationMs / 1000.0 * rate);
    Samples.assign(count > 0 && std::isfinite(count) ? static_cast<size_t>(count) : 0, 0);
    double t = 0;
    for (auto &s : Samples) {
        const double x = std::round(std::sin(2 * M_PI * frequencyHz * t) * volume * 2147483647.0);
        // A volume above 1 would overflow the sample: clip at full scale instead.
        s = static_cast<int32_t>(std::clamp(std::isfinite(x) ? x : 0.0, -2147483648.0, 2147483647.0));
        t += 1.0 / rate;
    }
}

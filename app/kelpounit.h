#pragma once
// Shared routines and globals every form uses: waits, message box, sorting and
// searching, site codes, grid copy, temporary names, locale codes, statistics,
// tones and the group-assignment table.
#include <QColor>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QTableWidget;
class QPixmap;

// Ticks per second of the high-resolution counter; set whenever the sign-in form
// is shown. zutimems falls back to the clock's own rate while it is still 0.
extern int64_t Frequency;

using Int16Array = std::vector<int16_t>;
using MatrixRow = std::vector<double>;
using Matrix = std::vector<MatrixRow>;
using TWaveformSamples = std::vector<int32_t>;

// Busy-waits (no sleeping, no window messages) on the high-resolution counter.
void zutimems(int ms);
// The same on the millisecond tick count.
void oldzutimems(int ms);

// Modal information box "VESK information"; always returns false.
bool zu_show_message(const QString &message, const QColor &colour, const QPixmap *picture = nullptr);

int BinSearch(const Int16Array &values, int wanted);
void QuickSort(Int16Array &values, int start, int stop);

// Three site letters A..Z <-> 0..17575; -1 / "" for anything else.
int sidaconvertonum(const QString &letters);
QString sidaconvertostr(int n);

void ZUprintgrid(QTableWidget *grid);
// Text of the selected rectangle: TAB between cells, CR LF after each row.
QString gridSelectionText(QTableWidget *grid);

// A fresh name ending ".wmv" in a private folder of this process.
QString GetTemporaryFileName();

// Locale items (ids as on the platform this program came from).
constexpr unsigned LOCALE_SISO639LANGNAME = 0x59;
constexpr unsigned LOCALE_SISO3166CTRYNAME = 0x5A;
QString GetLocaleInfo(const QLocale &locale, unsigned item); // throws std::runtime_error on unknown item
QString GetISO639FromLCID(const QLocale &locale);            // e.g. "SE sv"
// The user's locale; replaceable so tests can show either language.
QLocale userLocale();
void setUserLocale(const QLocale &locale);
bool useSwedishTexts();

long double non_zero_mean(const std::vector<double> &values);

void ParseDelimited(QStringList &list, const QString &value, const QString &delimiter);

void SwapCols(int j, int k, Matrix &matrix, int firstRow, int lastRow);
void Sortmat(Matrix &matrix, int sortRow, int lastColumn, int firstRow, int rowBound);
void nsp(const std::vector<double> &v, int first, int last, std::vector<double> &vs);

struct TWaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
extern TWaveFormatEx fmt;
extern TWaveformSamples Samples;
void InitAudioSys();
void CreatePureSineTone(double frequencyHz, double durationMs, double volume);
void PlaySound();

extern std::array<int32_t, 300> onearray;
extern const std::array<int32_t, 2000> ranarray;
// The entry for cohort 1..200 and place 1..10; 0 outside the table.
int ranarrayAt(int cohort, int place);

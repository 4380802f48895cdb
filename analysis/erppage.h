#pragma once
// The ERP slide page and the training progress list of the analysis form, free
// of widgets so the form and "vesk --analyze" write the same bytes.
//
// The slide page: one slide per participant PDF (found by the analysis's folder
// walk), each followed by a paragraph of that participant's counts and ERP values
// from a comma-separated results table, between a head and a tail template.
// Every name and value that goes into the page is escaped; the only script is the
// tail's own slide switcher.
//
// The progress list: for each study code, how many game files the levels table
// lists, the most trials done and the highest level.
#include <QString>
#include <QStringList>

namespace vesk::analysis::erp {

// Layouts of the results table ("CSV Format (old vs new)").
enum class Format { ErnOld = 0, ErnNew = 1, FN = 2 };
inline constexpr const char *kFormatItems[] = {"ERN (Old)", "ERN (New)", "FN"};

inline constexpr const char *kDefaultSettings =
    "Value at 0-100 ms post response; Baseline -500 to -300; "
    "Gratton eye blink correction, 100 ms Flatline; peek to peek 50";
inline constexpr const char *kDefaultRemove = "100-800";
// "FN": only lines whose feedback-locked epoch ends here get a paragraph.
inline constexpr int kFnEpochEnd = 350;
// "FN": epochs expected per participant.
inline constexpr double kFnEpochs = 32.0;
// What a count or value that cannot be used shows instead.
inline constexpr const char *kNotAvailable = "n/a";

struct PageOptions {
    Format format = Format::ErnOld;
    QString settings = QString::fromLatin1(kDefaultSettings); // ends every ERN paragraph
    bool removeFromName = false;                              // "Remove From File name"
    QString remove = QString::fromLatin1(kDefaultRemove);     // "What to remove from fname"
};

// The head template (document start, style sheet, body and container opened).
QString headTemplate();
// The tail template for n slides (previous/next, one dot per slide, the script).
QString tailTemplate(int slides);

// Numbers as the page writes them: rounded to five significant digits, then fixed
// with two decimals (percentages) or four (ERP values).
QString percentText(double value);
QString erpText(double value);

// Whether a results-table line belongs to a PDF name: the digits of the name (after
// the removal, when asked) equal field 0, a whole number; compared as digit text
// without leading zeros, so long numbers never overflow.
bool matches(const QString &pdfName, const QString &field0, const PageOptions &options);

// The paragraph of one table line (split into fields); empty when the format gives
// none ("FN" lines of another epoch).
QString paragraph(const QStringList &fields, const PageOptions &options);

// The whole page text for the PDF files (full paths, in order) and the results
// table text (line 0 a header). Lines end with "\n".
QString buildPage(const QStringList &pdfFiles, const QString &table, const PageOptions &options);

// The result lines the progress list adds: "======= Results ========" and one
// line per code of codeList (its line 0 a header; blank lines passed over), from
// the levels table (line 0 a header; field 2 code, field 5 level, field 6 trials).
QStringList progressResults(const QString &codeList, const QString &levelsTable);
// The code list as it reads after a run: its text, then the result lines, each
// on a line of its own; ends with a line break.
QString progressListText(const QString &codeList, const QString &levelsTable);

} // namespace vesk::analysis::erp

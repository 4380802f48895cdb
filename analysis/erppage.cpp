/*
 * Builds an HTML slideshow page with one slide per PDF, and a plain-text progress report that
 * joins a code list with a levels table. buildPage drops the results table's header line and wraps
 * each PDF in slide markup. It then uses matches to pick the table lines whose field 0 fits the
 * PDF's name, and paragraph to turn each of those lines into text for the chosen Format.
 * headTemplate and tailTemplate(n) go around the slides, and the tail gets the same slide count so
 * each slide has one dot. Every number passes through number or whole and is written by fixed, so
 * a missing or non-numeric field shows kNotAvailable instead of stopping the page. progressResults
 * and progressListText use the same textLines and fieldsOf helpers, which drop carriage returns
 * and split at commas.
 */
#include "analysis/erppage.h"

#include "app/kelpounit.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

namespace vesk::analysis::erp {

namespace {

// Ends with the slideshow container still open; the slide divs go inside it and kTailStart closes
// it.
const char *const kHead = R"html(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
* {box-sizing: border-box}
body {font-family: Verdana, sans-serif; margin: 0}
.mySlides {display: none}
.slideshow-container {
  width: 80%;
  position: relative;
  margin: auto;
}
.prev, .next {
  cursor: pointer;
  position: absolute;
  top: 50%;
  width: auto;
  padding: 16px;
  margin-top: -22px;
  color: white;
  font-weight: bold;
  font-size: 18px;
  transition: 0.6s ease;
  border-radius: 0 3px 3px 0;
  user-select: none;
}
.next {
  right: 0;
  border-radius: 3px 0 0 3px;
}
.prev:hover, .next:hover {
  background-color: rgba(0,0,0,0.8);
}
.text {
  color: #f2f2f2;
  font-size: 15px;
  padding: 8px 12px;
  position: absolute;
  bottom: 8px;
  width: 100%;
  text-align: center;
}
.numbertext {
  color: #f2f2f2;
  font-size: 12px;
  padding: 8px 12px;
  position: absolute;
  top: 0;
}
.dot {
  cursor: pointer;
  height: 15px;
  width: 15px;
  margin: 0 2px;
  background-color: #bbb;
  border-radius: 50%;
  display: inline-block;
  transition: background-color 0.6s ease;
}
.active, .dot:hover {
  background-color: #717171;
}
.fade {
  animation-name: fade;
  animation-duration: 1.5s;
}
@keyframes fade {
  from {opacity: .4}
  to {opacity: 1}
}
@media only screen and (max-width: 300px) {
  .prev, .next, .text {font-size: 11px}
}
</style>
</head>
<body>

<div class="slideshow-container">

)html";

// Previous/next arrows that call plusSlides. The text then closes the container and opens the
// centred div that tailTemplate fills with dots.
const char *const kTailStart = R"html(<a class="prev" onclick="plusSlides(-1)">&#10094;</a>
<a class="next" onclick="plusSlides(1)">&#10095;</a>

</div>
<br>

<div style="text-align:center">
)html";

// Closes the dots div. The script counts slides from 1 and wraps around: past the last slide goes
// to slide 1, and below 1 goes to the last slide. It returns early when the page has no slides.
const char *const kTailEnd = R"html(</div>

<script>
var slideIndex = 1;
showSlides(slideIndex);

function plusSlides(n) {
  showSlides(slideIndex += n);
}

function currentSlide(n) {
  showSlides(slideIndex = n);
}

function showSlides(n) {
  var i;
  var slides = document.getElementsByClassName("mySlides");
  var dots = document.getElementsByClassName("dot");
  if (slides.length == 0) return;
  if (n > slides.length) {slideIndex = 1}
  if (n < 1) {slideIndex = slides.length}
  for (i = 0; i < slides.length; i++) {
    slides[i].style.display = "none";
  }
  for (i = 0; i < dots.length; i++) {
    dots[i].className = dots[i].className.replace(" active", "");
  }
  slides[slideIndex-1].style.display = "block";
  if (dots.length >= slideIndex) dots[slideIndex-1].className += " active";
}
</script>

</body>
</html>
)html";

// Escapes markup characters, so a file name or table field shows as text and cannot add tags to
// the page.
QString esc(const QString &text) {
    return text.toHtmlEscaped();
}

std::optional<double> number(const QStringList &fields, int index) {
    bool ok = false;
    const double v = fields.value(index).trimmed().toDouble(&ok);
    // Infinity and NaN parse but are refused, so they print as kNotAvailable like any other bad
    // field.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> whole(const QString &text) {
    bool ok = false;
    // Only integer text passes, so "350.0" or "350 ms" give nullopt.
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Five significant digits, then a fixed number of decimals; never "-0".
QString fixed(double value, int decimals) {
    // Rounds to five significant digits by printing with 'g' and reading the text back; for
    // example, 12.345678 becomes 12.346, which erpText writes as "12.3460".
    double r = QString::number(value, 'g', 5).toDouble();
    // -0.0 compares equal to 0.0, so this assignment turns negative zero into positive zero.
    if (r == 0.0) r = 0.0;
    QString text = QString::number(r, 'f', decimals);
    // A tiny negative value can still print as zero with a minus sign: -0.00001 with two decimals
    // prints as "-0.00", whose rest reads as 0, so the sign is dropped and "0.00" is returned.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0) text.remove(0, 1);
    return text;
}

QString erpField(const QStringList &fields, int index) {
    const auto v = number(fields, index);
    return v ? erpText(*v) : QString::fromLatin1(kNotAvailable);
}

QString integerField(const QStringList &fields, int index) {
    const auto v = whole(fields.value(index));
    return v ? QString::number(*v) : QString::fromLatin1(kNotAvailable);
}

// a / b x 100 with its "%"; n/a when a part is not a number or b is 0.
QString share(std::optional<double> a, std::optional<double> b) {
    // Example: a = 43 and b = 50 give 86 and "86.00%".
    if (!a || !b || *b == 0.0) return QString::fromLatin1(kNotAvailable);
    return percentText(*a / *b * 100.0) + QLatin1Char('%');
}

// One missing part makes the whole sum missing, so a ratio built from it shows kNotAvailable
// instead of using a partial total.
std::optional<double> sum(std::initializer_list<std::optional<double>> parts) {
    double s = 0;
    for (const auto &p : parts) {
        if (!p) return std::nullopt;
        s += *p;
    }
    return s;
}

QString difference(std::optional<double> a, std::optional<double> b) {
    return a && b ? erpText(*a - *b) : QString::fromLatin1(kNotAvailable);
}

// Opens the paragraph with the escaped participant id; each format function adds its own closing
// </p>.
QString start(const QStringList &f) {
    return QStringLiteral("<p class=\"lead\"><b>SID = </b>") + esc(f.value(0));
}

QString ernOld(const QStringList &f, const PageOptions &o) {
    const auto n = [&f](int i) { return number(f, i); };
    // Example: fields 1..4 = 40, 5, 3, 2 give (40+3)/(40+5+3+2) = 43/50, shown as "86.00%".
    const QString accuracy = share(sum({n(1), n(3)}), sum({n(1), n(2), n(3), n(4)}));
    return start(f) + QStringLiteral(" , Correct = ") + esc(f.value(1)) + QStringLiteral(" , Errors = ") +
           esc(f.value(2)) + QStringLiteral("<br>Accuracy = ") + accuracy +
           QStringLiteral("<br><b>ERP Values at Fz: </b> ERN = ") + erpField(f, 23) +
           QStringLiteral(" , CRN = ") + erpField(f, 21) +
           QStringLiteral("<br><b>ERP Values at Cz: </b> ERN = ") + erpField(f, 24) +
           QStringLiteral(" , CRN = ") + erpField(f, 22) + QStringLiteral("<br>") + esc(o.settings) +
           QStringLiteral("</p>");
}

QString ernNew(const QStringList &f, const PageOptions &o) {
    const auto n = [&f](int i) { return number(f, i); };
    // Fields 7..10 are the denominator of both percentages below: accuracy uses 7+9 and dropped
    // uses 9+10.
    const auto total = sum({n(7), n(8), n(9), n(10)});
    return start(f) + QStringLiteral(" | Group = ") + esc(f.value(31)) + QStringLiteral(" | Correct = ") +
           esc(f.value(7)) + QStringLiteral(" | Errors = ") + esc(f.value(8)) +
           QStringLiteral("<br>Accuracy = ") + share(sum({n(7), n(9)}), total) +
           QStringLiteral(" | Dropped trials = ") + share(sum({n(9), n(10)}), total) +
           QStringLiteral(" | Age = ") + esc(f.value(2)) + QStringLiteral(" | STAI = ") + esc(f.value(3)) +
           QStringLiteral(" | LSAS = ") + esc(f.value(4)) + QStringLiteral(" | Gender  = ") +
           esc(f.value(5)) + QStringLiteral("<br><b>Fz: </b> ERN = ") + erpField(f, 29) +
           QStringLiteral(" , CRN = ") + erpField(f, 27) + QStringLiteral(" , dRRN = ") +
           difference(n(29), n(27)) + QStringLiteral("<br><b>Cz: </b> ERN = ") + erpField(f, 30) +
           QStringLiteral(" , CRN = ") + erpField(f, 28) + QStringLiteral(" , dERN = ") +
           difference(n(30), n(28)) + QStringLiteral("<br>") + esc(o.settings) + QStringLiteral("</p>");
}

QString fn(const QStringList &f) {
    const auto epochEnd = whole(f.value(33));
    // A line whose field 33 is missing, not a whole number, or not kFnEpochEnd gives an empty
    // paragraph, which buildPage leaves out.
    if (!epochEnd || *epochEnd != kFnEpochEnd) return {};
    const auto n = [&f](int i) { return number(f, i); };
    // Fields 1 and 2 count the kept epochs. Example: 28 kept gives 100 - 28/32*100 = 12.50%
    // dropped.
    const auto kept = sum({n(1), n(2)});
    const QString dropped = kept ? percentText(100.0 - *kept / kFnEpochs * 100.0) + QLatin1Char('%')
                                 : QString::fromLatin1(kNotAvailable);
    // Unlike the ERN formats, this paragraph does not use options.settings; its filter, baseline
    // and epoch text comes from fields 32..37 and fixed wording.
    return start(f) + QStringLiteral(" | Group = ") + esc(f.value(27)) +
           QStringLiteral(" | % Dropped trials = ") + dropped + QStringLiteral("<br><b>Fz: </b> Loss = ") +
           erpField(f, 24) + QStringLiteral(" , GAIN = ") + erpField(f, 21) + QStringLiteral(" , dGL =  ") +
           difference(n(21), n(24)) + QStringLiteral("<br><b>") + QStringLiteral("Filter</b> :") +
           erpField(f, 36) + QStringLiteral("-") + erpField(f, 37) +
           QStringLiteral(": Gratton eye blink correction, 100 ms Flatline; peek to peek 50") +
           QStringLiteral("<br>") + QStringLiteral("<b>The baseline period:</b>") + integerField(f, 34) +
           QStringLiteral("-") + integerField(f, 35) + QStringLiteral("<br>") +
           QStringLiteral("<b>Feedback-locked epochs:</b> ") + integerField(f, 32) + QStringLiteral("-") +
           integerField(f, 33) + QStringLiteral("</p>");
}

// Digits without leading zeros ("0" for all zeros); empty when there are none.
QString digitKey(const QString &digits) {
    // Keeps at least the last digit, so "000" becomes "0" and "00120" becomes "120"; comparing as
    // text means numbers of any length never overflow.
    if (digits.isEmpty()) return {};
    int i = 0;
    while (i < digits.size() - 1 && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

QStringList textLines(const QString &text) {
    QString t = text;
    // Removing '\r' lets files with Windows line ends split like Unix ones. A trailing newline
    // leaves an empty last element, and empty text gives one empty element.
    t.remove(QLatin1Char('\r'));
    return t.split(QLatin1Char('\n'));
}

QStringList fieldsOf(const QString &line) {
    QStringList fields;
    ParseDelimited(fields, line, QStringLiteral(","));
    return fields;
}

} // namespace

QString headTemplate() {
    return QString::fromLatin1(kHead);
}

// The dots are numbered from 1 to match currentSlide and the script's 1-based index; zero slides
// give no dots.
QString tailTemplate(int slides) {
    QString dots;
    for (int i = 1; i <= slides; ++i)
        dots += QStringLiteral("  <span class=\"dot\" onclick=\"currentSlide(%1)\"></span>\n").arg(i);
    return QString::fromLatin1(kTailStart) + dots + QString::fromLatin1(kTailEnd);
}

QString percentText(double value) {
    return fixed(value, 2);
}

QString erpText(double value) {
    return fixed(value, 4);
}

bool matches(const QString &pdfName, const QString &field0, const PageOptions &options) {
    const QString id = field0.trimmed();
    // An empty or non-digit field 0, such as a header or blank line, never matches any PDF.
    if (id.isEmpty()) return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    QString name = pdfName;
    // The default removal text "100-800" keeps those digits out of the key. Example:
    // "sub_0012_100-800.pdf" gives "12" with the removal, but "12100800" without it.
    if (options.removeFromName && !options.remove.isEmpty()) name.remove(options.remove, Qt::CaseInsensitive);
    QString digits;
    for (const QChar c : name)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    const QString key = digitKey(digits);
    // A name with no digits gives an empty key and so matches no line.
    return !key.isEmpty() && key == digitKey(id);
}

QString paragraph(const QStringList &fields, const PageOptions &options) {
    switch (options.format) {
    case Format::ErnOld:
        return ernOld(fields, options);
    case Format::ErnNew:
        return ernNew(fields, options);
    case Format::FN:
        return fn(fields);
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QString buildPage(const QStringList &pdfFiles, const QString &table, const PageOptions &options) {
    QStringList tableLines = textLines(table);
    // Only the first line is taken as the header, so the table must carry exactly one header line.
    if (!tableLines.isEmpty()) tableLines.removeFirst(); // the header
    QString page = headTemplate();
    const int n = static_cast<int>(pdfFiles.size());
    for (int i = 1; i <= n; ++i) {
        // The bare file name is used for matching, and the escaped copy is used for display.
        const QString name = QFileInfo(pdfFiles[i - 1]).fileName();
        const QString shown = esc(name);
        QStringList lines = {
            QStringLiteral("<div class=\"mySlides fade\">"),
            QStringLiteral("  <div class=\"numbertext\">%1/%2 </div>").arg(i).arg(n),
            QStringLiteral("    <div id=\"pdf\">"),
            QStringLiteral(
                "      <object width=\"1200\" height=\"800\" type=\"application/pdf\" data=\".\\") +
                shown + QStringLiteral("\" id=\"pdf_content\">"),
            QStringLiteral("        <p>Insert your error message here, if the PDF cannot be displayed.</p> "),
            QStringLiteral("      </object>  "),
            QStringLiteral("  </div> "),
            QStringLiteral("<div class=\"text\">") + shown + QStringLiteral("</div>   "),
        };
        // Each table line is tested against each PDF, so one line can fall under several slides
        // and one slide can carry several paragraphs, in table order.
        for (const QString &line : tableLines) {
            const QStringList fields = fieldsOf(line);
            if (!matches(name, fields.value(0), options)) continue;
            const QString p = paragraph(fields, options);
            if (!p.isEmpty()) lines << p;
        }
        // The two empty strings give a blank line after each slide's closing div.
        lines << QStringLiteral("</div>  ") << QString() << QString();
        page += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The slide count passed here keeps the dot count equal to the slide count.
    return page + tailTemplate(n);
}

QStringList progressResults(const QString &codeList, const QString &levelsTable) {
    QStringList codes = textLines(codeList);
    // Both inputs lose their header line before any matching.
    if (!codes.isEmpty()) codes.removeFirst();
    QStringList levels = textLines(levelsTable);
    if (!levels.isEmpty()) levels.removeFirst();
    std::vector<QStringList> levelFields;
    for (const QString &line : levels)
        levelFields.push_back(fieldsOf(line));

    QStringList results;
    for (const QString &line : codes) {
        if (line.trimmed().isEmpty()) continue;
        const QString code = fieldsOf(line).value(0);
        int count = 0;
        qint64 trials = 0;
        // trials and level start at 0, so a code with no rows, or only negative values, reports 0;
        // count still tells how many rows matched.
        qint64 level = 0;
        for (const QStringList &f : levelFields) {
            // The match is exact text, so case and surrounding spaces in field 2 must agree with
            // the code.
            if (f.value(2) != code) continue;
            ++count;
            // A level or trial count that is not a whole number is not taken as the largest.
            if (const auto t = whole(f.value(6)); t && *t > trials) trials = *t;
            if (const auto l = whole(f.value(5)); l && *l > level) level = *l;
        }
        // The banner is added just before the first result, so a code list with no non-blank lines
        // returns an empty list.
        if (results.isEmpty()) results << QStringLiteral("======= Results ========");
        results << QStringLiteral("Code: %1 Has: %2 files sent. Has done: %3 is at level : %4")
                       .arg(code)
                       .arg(count)
                       .arg(trials)
                       .arg(level);
    }
    return results;
}

QString progressListText(const QString &codeList, const QString &levelsTable) {
    QString text = codeList;
    text.remove(QLatin1Char('\r'));
    const QStringList results = progressResults(codeList, levelsTable);
    if (!results.isEmpty()) {
        // Ensures the results start on a line of their own even when the code list has no final
        // newline.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
        text += results.join(QLatin1Char('\n'));
    }
    // The result ends with a newline unless both inputs gave nothing, in which case it stays
    // empty.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text;
}

} // namespace vesk::analysis::erp

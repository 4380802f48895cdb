#pragma once
// Reading an experiment definition's values: text to integer or decimal with one
// clear message naming the definition and the column, the colour codes, and the
// colour-and-size values. Every task reads its parameters through these.
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vesk {

// A value a task cannot use. what() is the message shown to the experimenter.
class DefinitionError : public std::runtime_error {
  public:
    DefinitionError(const QString &definition, const QString &column, const QString &value,
                    const QString &expected, int line = 0, int field = 0);
    QString message() const { return QString::fromStdString(what()); }
    QString definition, column, value;
    int line = 0, field = 0;
};

// Text of a column as the task converts it. Empty or non-numeric text throws.
// Decimal points only ("2.5"); leading and trailing blanks are ignored. A whole
// number is also accepted written as a decimal with nothing after the point
// ("3.0" -> 3), since the float columns store integers that way.
int definitionInteger(const QString &definition, const QString &column, const QString &text);
double definitionDecimal(const QString &definition, const QString &column, const QString &text);

// Colour codes: 0 black, 1 grey (button face), 2 blue, 3 red, 4 green, 5 yellow;
// any other code leaves the colour as it was (nullopt).
std::optional<QColor> colourFromCode(int code);

// A colour-and-size value c.ss: integer part a colour code, two digits after the
// point the font size in points (2.36: blue at 36). The digits are read as written,
// so 2.36 gives 36 even though 0.36 has no exact binary form.
struct ColourAndSize {
    int colourCode = 0;
    std::optional<QColor> colour;
    int pointSize = 0;
};
ColourAndSize decodeColourAndSize(double value);

// A trial list: one trial per line, fields split at commas. CR characters are
// dropped and a trailing line break adds no empty trial.
struct TrialLine {
    int lineNumber = 0; // 1-based line in the definition's list
    QStringList fields;
    QString field(int index) const { return fields.value(index); }
};
std::vector<TrialLine> splitTrialList(const QString &trials);

// Checked field access for trial lists: converts field `index` (0-based) of a
// line, throwing a DefinitionError that names the definition, line and field.
int trialInteger(const QString &definition, const TrialLine &line, int index);
double trialDecimal(const QString &definition, const TrialLine &line, int index);
// Throws when a line has fewer than `count` fields.
void requireFields(const QString &definition, const TrialLine &line, int count);

} // namespace vesk

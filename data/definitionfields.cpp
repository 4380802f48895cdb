/*
 * Turns definition text into the values tasks use and builds the one error type they throw. All
 * numeric reading goes through parseDecimal, so columns and trial-list fields accept the same
 * C-locale text. Each failure becomes a DefinitionError, whose message describe builds once from
 * the definition, the column or the trial line and field, the value and what was expected.
 */
#include "data/definitionfields.h"

#include "app/kelpounit.h"

#include <cmath>

namespace vesk {
namespace {
QString describe(const QString &definition, const QString &column, const QString &value,
                 const QString &expected, int line, int field) {
    QString where = line > 0 ? QStringLiteral("line %1, field %2 of the trial list").arg(line).arg(field)
                             : QStringLiteral("column \"%1\"").arg(column);
    return QStringLiteral(
               "The experiment definition \"%1\" cannot be used: %2 holds \"%3\", which is not %4.")
        .arg(definition, where, value, expected);
}

bool parseDecimal(const QString &text, double &out) {
    const QString t = text.trimmed();
    // Any comma fails before parsing, so "2,5" is refused outright rather than read some other
    // way.
    if (t.isEmpty() || t.contains(QLatin1Char(','))) return false;
    bool ok = false;
    out = QLocale::c().toDouble(t, &ok);
    // Text that converts but is not finite is refused, so callers always get a usable finite
    // number.
    return ok && std::isfinite(out);
}
} // namespace

DefinitionError::DefinitionError(const QString &definition_, const QString &column_, const QString &value_,
                                 const QString &expected, int line_, int field_)
    : std::runtime_error(describe(definition_, column_, value_, expected, line_, field_).toStdString()),
      definition(definition_), column(column_), value(value_), line(line_), field(field_) {}

int definitionInteger(const QString &definition, const QString &column, const QString &text) {
    double v = 0;
    // "3.0" passes because trunc leaves it unchanged, while "3.5" fails; the range test keeps the
    // cast below within int.
    if (!parseDecimal(text, v) || v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX)
        throw DefinitionError(definition, column, text, QStringLiteral("a whole number"));
    return static_cast<int>(v);
}

double definitionDecimal(const QString &definition, const QString &column, const QString &text) {
    double v = 0;
    if (!parseDecimal(text, v)) throw DefinitionError(definition, column, text, QStringLiteral("a number"));
    return v;
}

std::optional<QColor> colourFromCode(int code) {
    switch (code) {
    case 0:
        return QColor(Qt::black);
    case 1:
        return QColor(0xF0, 0xF0, 0xF0); // button face
    case 2:
        return QColor(Qt::blue);
    case 3:
        return QColor(Qt::red);
    case 4:
        return QColor(0, 128, 0);
    case 5:
        return QColor(Qt::yellow);
    default:
        return std::nullopt;
    }
}

ColourAndSize decodeColourAndSize(double value) {
    ColourAndSize out;
    if (!std::isfinite(value)) return out;
    // Work in hundredths, rounded, so the two written digits come back exactly.
    const long long hundredths = std::llround(std::fabs(value) * 100.0);
    out.colourCode = static_cast<int>(hundredths / 100) * (value < 0 ? -1 : 1);
    out.pointSize = static_cast<int>(hundredths % 100);
    out.colour = colourFromCode(out.colourCode);
    return out;
}

std::vector<TrialLine> splitTrialList(const QString &trials) {
    QString text = trials;
    // With CR removed and one final newline chopped, "a\r\nb\r\n" gives two trials. A second
    // trailing newline still leaves an empty last trial.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    std::vector<TrialLine> out;
    if (text.isEmpty()) return out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    out.reserve(static_cast<size_t>(lines.size()));
    int n = 0;
    for (const QString &l : lines) {
        TrialLine t;
        t.lineNumber = ++n;
        ParseDelimited(t.fields, l, QStringLiteral(","));
        out.push_back(std::move(t));
    }
    return out;
}

void requireFields(const QString &definition, const TrialLine &line, int count) {
    // The reported field is the first missing one: a line of 2 fields that needs 4 names field 3.
    if (line.fields.size() < count)
        throw DefinitionError(definition, QStringLiteral("trials"), line.fields.join(QLatin1Char(',')),
                              QStringLiteral("a line of at least %1 fields").arg(count), line.lineNumber,
                              static_cast<int>(line.fields.size()) + 1);
}

int trialInteger(const QString &definition, const TrialLine &line, int index) {
    // Index 2 needs 3 fields, so a short line reports the missing field rather than converting
    // empty text.
    requireFields(definition, line, index + 1);
    double v = 0;
    const QString text = line.field(index);
    if (!parseDecimal(text, v) || v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX)
        throw DefinitionError(definition, QStringLiteral("trials"), text, QStringLiteral("a whole number"),
                              line.lineNumber, index + 1);
    return static_cast<int>(v);
}

double trialDecimal(const QString &definition, const TrialLine &line, int index) {
    requireFields(definition, line, index + 1);
    double v = 0;
    const QString text = line.field(index);
    if (!parseDecimal(text, v))
        throw DefinitionError(definition, QStringLiteral("trials"), text, QStringLiteral("a number"),
                              line.lineNumber, index + 1);
    return v;
}

} // namespace vesk

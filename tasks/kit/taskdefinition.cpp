/*
 * Turns a definition row into a map of texts keyed by lower-case column and checks it against a
 * TaskSpec. check first records the declared columns, then checks the marker column and each
 * column rule in spec order, writing a whenEmpty default into its own copy of the definition. It
 * then splits the trial list and checks the line count, each line's field count and each field
 * rule, stopping at the first failure with one message. Checked's readers use the declared set to
 * report undeclared columns through a replaceable handler. Its numeric readers parse leniently and
 * give 0 for text that does not parse.
 */
#include "tasks/kit/taskdefinition.h"

#include "data/dataset.h"
#include "data/definition.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vesk::kit {
namespace {

// Builds the phrase for a failure message from the kind's word and then either the allowed codes
// or the finite bounds. For example, Integer with 1..60000 gives "a whole number from 1 to 60000",
// and Integer with allowed {1, 2} gives "a whole number among 1, 2" even when a range is also set.
QString expectedText(const Rule &r) {
    QString what;
    switch (r.kind) {
    case Integer:
        what = QStringLiteral("a whole number");
        break;
    case Decimal:
        what = QStringLiteral("a number");
        break;
    case Word:
        what = QStringLiteral("a non-empty text");
        break;
    case Text:
        what = QStringLiteral("text");
        break;
    }
    if (!r.allowed.empty()) {
        QStringList codes;
        for (int c : r.allowed)
            codes << QString::number(c);
        return what + QStringLiteral(" among ") + codes.join(QStringLiteral(", "));
    }
    // Bounds use the C locale with up to 12 significant digits, so 0.5 prints as "0.5" and 1000 as
    // "1000" whatever the user's locale.
    const auto num = [](double v) { return QLocale::c().toString(v, 'g', 12); };
    if (std::isfinite(r.min) && std::isfinite(r.max))
        return what + QStringLiteral(" from %1 to %2").arg(num(r.min), num(r.max));
    if (std::isfinite(r.min)) return what + QStringLiteral(" of at least %1").arg(num(r.min));
    if (std::isfinite(r.max)) return what + QStringLiteral(" of at most %1").arg(num(r.max));
    return what;
}

// A comma is refused outright, so "1,5" and "1,000" never parse. The C locale makes '.' the only
// decimal point, and the isfinite test refuses any infinity or NaN the conversion yields.
bool parseNumber(const QString &text, double &out) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char(','))) return false;
    bool ok = false;
    out = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

// Empty when the value keeps the rule, otherwise what was expected.
QString violation(const Rule &r, const QString &value) {
    if (r.kind == Text) return {};
    if (r.kind == Word) return value.trimmed().isEmpty() ? expectedText(r) : QString();
    double v = 0;
    if (!parseNumber(value, v)) return expectedText(r);
    // trunc lets "3.0" pass as a whole number while "3.5" fails. The int32 limits keep the later
    // static_cast<int> in range.
    if (r.kind == Integer && (v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX)) return expectedText(r);
    // The default bounds are infinite, so this test cannot fail unless a rule sets a limit.
    if (v < r.min || v > r.max) return expectedText(r);
    // The value is compared as an int, which is exact for an Integer that passed the test above.
    if (!r.allowed.empty() &&
        std::find(r.allowed.begin(), r.allowed.end(), static_cast<int>(v)) == r.allowed.end())
        return expectedText(r);
    return {};
}

// Reads numbers after a check: text that does not parse, including "", gives 0.0 rather than an
// error.
double lenientNumber(const QString &text) {
    double v = 0;
    return parseNumber(text, v) ? v : 0.0;
}

} // namespace

// Keys are lower-cased, so "Trials" and "trials" fall on one entry. When a row has both, the one
// iterated last wins.
TaskDefinition::TaskDefinition(QString name, const QHash<QString, QString> &columns)
    : name_(std::move(name)) {
    for (auto it = columns.begin(); it != columns.end(); ++it)
        columns_.insert(it.key().toLower(), it.value());
}

// When the dataset is closed or past its last row, no column is copied and every text() reads "".
// The name is still taken from the row through Definition.
TaskDefinition TaskDefinition::current() {
    db::Dataset &row = definitions();
    QHash<QString, QString> columns;
    if (row.isOpen() && !row.eof()) {
        for (int i = 0; i < row.fieldCount(); ++i) {
            const db::Field &f = row.fields(i);
            columns.insert(f.name(), f.asString());
        }
    }
    const QString name = Definition(row).name();
    return TaskDefinition(name, std::move(columns));
}

// The number is truncated toward zero, so "12.9" reads as 12. A field that passed an Integer rule
// is already whole.
int CheckedLine::integer(int index) const {
    return static_cast<int>(lenientNumber(text(index)));
}

double CheckedLine::decimal(int index) const {
    return lenientNumber(text(index));
}

// The handler is a function-local static returned by reference, so tests can replace it by
// assigning through it. The default only logs with qCritical, and the read goes on.
UndeclaredColumnHandler &undeclaredColumnHandler() {
    static UndeclaredColumnHandler handler = [](const QString &definition, const QString &column) {
        qCritical("Task code read the column \"%s\" of \"%s\" without a rule for it", qPrintable(column),
                  qPrintable(definition));
    };
    return handler;
}

void Checked::requireDeclared(const QString &column) const {
    // The report does not stop the read: text() still returns the column's value.
    if (!declares(column)) undeclaredColumnHandler()(name(), column);
}

QString Checked::text(const QString &column) const {
    requireDeclared(column);
    return definition.text(column);
}

int Checked::integer(const QString &column) const {
    return static_cast<int>(lenientNumber(text(column)));
}

double Checked::decimal(const QString &column) const {
    return lenientNumber(text(column));
}

Checked check(const TaskDefinition &definition, const TaskSpec &spec) {
    Checked out;
    out.definition = definition;
    const QString &name = definition.name();
    // The marker column is always declared because openRun reads it for every run that sends
    // markers.
    out.declared_.insert(kMarkerColumn.toLower());
    for (const ColumnRule &c : spec.columns)
        out.declared_.insert(c.column.toLower());
    if (spec.trials) out.declared_.insert(spec.trials->column.toLower());
    // The marker port: empty or not a number means no markers, as before; a number
    // must be a whole one.
    if (const QString eeg = definition.text(kMarkerColumn).trimmed(); !eeg.isEmpty()) {
        const Rule r{Integer};
        double v = 0;
        // Only a number that is not whole, such as "3.5", fails here. Text such as "none" passes
        // and later reads as 0 through integer().
        if (parseNumber(eeg, v) && !violation(r, eeg).isEmpty()) {
            out.message = DefinitionError(name, kMarkerColumn, eeg, expectedText(r)).message();
            return out;
        }
    }
    for (const ColumnRule &c : spec.columns) {
        const Rule r = c.rule();
        QString value = definition.text(c.column);
        // The default is written into out.definition so later reads see it. It is still checked
        // below, so a default that breaks its own rule fails.
        if (value.trimmed().isEmpty() && r.whenEmpty) {
            value = *r.whenEmpty;
            out.definition.set(c.column, value);
        }
        if (const QString expected = violation(r, value); !expected.isEmpty()) {
            out.message = DefinitionError(name, c.column, value, expected).message();
            return out;
        }
    }
    // Without trial rules the check passes once the columns are done, and lines stays empty.
    if (!spec.trials) {
        out.passed_ = true;
        return out;
    }

    const TrialRules &t = *spec.trials;
    // The trial list is read from the definition as given, since column defaults only fill
    // out.definition.
    std::vector<TrialLine> lines = splitTrialList(definition.text(t.column));
    if (lines.empty() && t.mayBeEmpty) {
        out.passed_ = true;
        return out;
    }
    if (lines.empty()) {
        out.message =
            QStringLiteral("The experiment definition \"%1\" cannot be used: its trial list is empty.")
                .arg(name);
        return out;
    }
    // With maxLines 1000, a list of 1001 lines fails here before any line is checked.
    if (static_cast<int>(lines.size()) > t.maxLines) {
        out.message = QStringLiteral("The experiment definition \"%1\" cannot be used: its trial list has %2 "
                                     "lines, more than the %3 this task can run.")
                          .arg(name)
                          .arg(lines.size())
                          .arg(t.maxLines);
        return out;
    }
    out.lines.reserve(lines.size());
    for (TrialLine &line : lines) {
        if (line.fields.size() < t.minFields) {
            // The reported field number is one past the field count, which is the first missing
            // field counted from 1. With minFields 15, a line of 12 fields reports field 13.
            out.message = DefinitionError(name, t.column, line.fields.join(QLatin1Char(',')),
                                          QStringLiteral("a line of at least %1 fields").arg(t.minFields),
                                          line.lineNumber, static_cast<int>(line.fields.size()) + 1)
                              .message();
            return out;
        }
        for (const FieldRule &f : t.fields) {
            const QString value = line.field(f.index);
            if (const QString expected = violation(f.rule(), value); !expected.isEmpty()) {
                out.message =
                    DefinitionError(name, t.column, value, expected, line.lineNumber, f.index + 1).message();
                return out;
            }
        }
        // Lines are moved into CheckedLine only after all their rules pass, so lines holds a
        // prefix of valid lines only while the check is failing.
        out.lines.emplace_back(std::move(line));
    }
    out.passed_ = true;
    return out;
}

} // namespace vesk::kit

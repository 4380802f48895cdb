#pragma once
// The definition a task runs, as a value read once when the hub launches it, and
// the one check every task makes at Start: each definition column the task
// converts and every line of its trial list against a declared table of rules.
// A failure is one message naming the definition, the line and the field; after a
// passed check the run can no longer stop half-way on a conversion.
//
//   static const kit::TaskSpec spec{
//       .columns = {{"randomize", kit::Integer}, {"break", kit::Integer, 0, 1000}},
//       .trials = kit::TrialRules{.minFields = 15, .maxLines = 1000,
//                                 .fields = {{10, kit::Integer, 1, 60000}, {11, kit::Integer, 1, 4}}}};
//   const kit::Checked checked = kit::check(definition, spec);
//   if (!checked.ok()) { report(checked.message); return; }
#include "data/definitionfields.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

namespace vesk::kit {

// A definition row as text by column, with its name. Columns the row lacks read as "".
class TaskDefinition {
  public:
    TaskDefinition() = default;
    // Column names are matched without regard to case, as the table does.
    TaskDefinition(QString name, const QHash<QString, QString> &columns);
    // The current row of the definitions table (where the hub's launch put it).
    static TaskDefinition current();

    const QString &name() const { return name_; }
    QString text(const QString &column) const { return columns_.value(column.toLower()); }
    bool has(const QString &column) const { return columns_.contains(column.toLower()); }
    void set(const QString &column, const QString &value) { columns_.insert(column.toLower(), value); }
    // Every column by its lower-case name.
    const QHash<QString, QString> &columns() const { return columns_; }

  private:
    QString name_;
    QHash<QString, QString> columns_;
};

enum Kind {
    Integer, // a whole number ("3" or "3.0")
    Decimal, // a number with a decimal point
    Text,    // anything, even empty
    Word     // text that must not be empty
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// A rule for one value: its kind, an inclusive range and, when given, the only
// codes allowed. A range starting above 0 keeps a divisor from being 0.
struct Rule {
    Kind kind = Integer;
    double min = -kNoLimit;
    double max = kNoLimit;
    std::vector<int> allowed = {};
    // A column left empty takes this text instead of failing (e.g. "0").
    std::optional<QString> whenEmpty = std::nullopt;
};

struct ColumnRule {
    QString column;
    Kind kind = Integer;
    double min = -kNoLimit;
    double max = kNoLimit;
    std::vector<int> allowed = {};
    std::optional<QString> whenEmpty = std::nullopt;
    Rule rule() const { return {kind, min, max, allowed, whenEmpty}; }
};

struct FieldRule {
    int index = 0; // 0-based field of a trial line
    Kind kind = Integer;
    double min = -kNoLimit;
    double max = kNoLimit;
    std::vector<int> allowed = {};
    Rule rule() const { return {kind, min, max, allowed, std::nullopt}; }
};

struct TrialRules {
    QString column = QStringLiteral("trials");
    int minFields = 1;
    int maxLines = 1000; // the presentation order holds at most this many trials
    std::vector<FieldRule> fields = {};
    // An empty list passes (the task then plays a list of its own, e.g. the
    // participant's words); lines that are there are checked all the same.
    bool mayBeEmpty = false;
};

struct TaskSpec {
    std::vector<ColumnRule> columns = {};
    std::optional<TrialRules> trials = std::nullopt;
};

// A trial line that passed its rules; conversions of checked fields cannot fail.
class CheckedLine {
  public:
    CheckedLine() = default;
    explicit CheckedLine(TrialLine line) : line_(std::move(line)) {}
    int lineNumber() const { return line_.lineNumber; }
    const QStringList &fields() const { return line_.fields; }
    int count() const { return static_cast<int>(line_.fields.size()); }
    QString text(int index) const { return line_.fields.value(index); }
    int integer(int index) const;
    double decimal(int index) const;
    // The fields joined again with commas, as a trial line records them.
    QString joined() const { return line_.fields.join(QLatin1Char(',')); }

  private:
    TrialLine line_;
};

// A definition that passed its task's check: its values by column and its lines.
// Only `check` makes one that is ok; a default one is not.
class Checked {
  public:
    bool ok() const { return passed_ && message.isEmpty(); }
    QString message; // why the check failed (empty when it passed or was not made)

    TaskDefinition definition;
    std::vector<CheckedLine> lines;
    const QString &name() const { return definition.name(); }
    // A column's value. Reading a column the spec does not declare is a fault of
    // the task's code: it is reported through undeclaredColumnHandler().
    QString text(const QString &column) const;
    int integer(const QString &column) const;
    double decimal(const QString &column) const;
    int lineCount() const { return static_cast<int>(lines.size()); }
    bool declares(const QString &column) const { return declared_.contains(column.toLower()); }

  private:
    friend Checked check(const TaskDefinition &definition, const TaskSpec &spec);
    void requireDeclared(const QString &column) const;
    bool passed_ = false;
    QSet<QString> declared_;
};

// Called when a task reads a column its spec does not declare. The program logs
// it; the tests install a handler that fails the test.
using UndeclaredColumnHandler = void (*)(const QString &definition, const QString &column);
UndeclaredColumnHandler &undeclaredColumnHandler();

// Columns every task's run reads whatever its spec: the marker port.
inline const QString kMarkerColumn = QStringLiteral("EEG");

Checked check(const TaskDefinition &definition, const TaskSpec &spec);

} // namespace vesk::kit

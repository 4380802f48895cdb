#pragma once
// The current experiment definition: the current row of "EXP" (DBform->ABSTable1).
// The hub positions it with findDefinition; a task reads its columns through
// Definition, whose conversions name the definition and column on a bad value.
#include "data/definitionfields.h"

#include <QString>
#include <vector>

namespace vesk::db {
class Dataset;
}

namespace vesk {

// The "EXP" dataset, opened if need be.
db::Dataset &definitions();

// Makes the wanted definition current: a row whose name equals the text wins;
// only when there is none does the first row (in table order) whose name begins
// with it count (case-sensitive both ways). Not found (or an empty name): false,
// and the current row stays where it was, so a running task keeps its definition.
bool findDefinition(const QString &name);

class Definition {
  public:
    // The current row of the definitions dataset.
    Definition();
    explicit Definition(db::Dataset &row);

    QString name() const;
    // The column's text ("" for null); unknown columns throw DefinitionError.
    QString text(const QString &column) const;
    // Conversions; a value the task cannot use throws DefinitionError.
    int integer(const QString &column) const;
    double decimal(const QString &column) const;
    ColourAndSize colourAndSize(const QString &column) const;
    // The trial list: one TrialLine per line of "trials".
    std::vector<TrialLine> trials() const;

  private:
    db::Dataset *row_;
};

} // namespace vesk

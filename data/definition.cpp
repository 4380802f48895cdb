/*
 * Finds and reads the current experiment definition. definitions() hands out the study's
 * definitions dataset and opens it on first use. findDefinition moves that dataset's current row
 * by name. Definition reads columns of whatever row is current and converts them through the
 * definitionfields helpers, so a bad value names the definition and the column.
 */
#include "data/definition.h"

#include "data/dataset.h"
#include "data/studytables.h"

namespace vesk {

db::Dataset &definitions() {
    db::Dataset &t = db::study()->definitions();
    if (!t.isOpen()) t.open();
    return t;
}

bool findDefinition(const QString &name) {
    db::Dataset &t = definitions();
    if (!t.isOpen() || name.isEmpty()) return false;
    // An exact name anywhere in the table beats any prefix match, so "Stroop" is chosen over an
    // earlier row "Stroop2".
    if (t.locate(QStringLiteral("name"), name, db::Match::Exact)) return true;
    if (t.locate(QStringLiteral("name"), name, db::Match::Prefix)) return true;
    return false; // locate leaves the current row where it was
}

// Holds the dataset itself, not a copy of the row, so every read follows the row that is current
// at that moment.
Definition::Definition() : row_(&definitions()) {}
Definition::Definition(db::Dataset &row) : row_(&row) {}

QString Definition::name() const {
    const db::Field *f = row_->findField(QStringLiteral("name"));
    return f ? f->asString() : QString();
}

QString Definition::text(const QString &column) const {
    const db::Field *f = row_->findField(column);
    if (!f)
        throw DefinitionError(name(), column, QString(), QStringLiteral("a column of the definitions table"));
    return f->asString();
}

int Definition::integer(const QString &column) const {
    return definitionInteger(name(), column, text(column));
}

double Definition::decimal(const QString &column) const {
    return definitionDecimal(name(), column, text(column));
}

ColourAndSize Definition::colourAndSize(const QString &column) const {
    return decodeColourAndSize(decimal(column));
}

std::vector<TrialLine> Definition::trials() const {
    return splitTrialList(text(QStringLiteral("trials")));
}

} // namespace vesk

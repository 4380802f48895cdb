#include "tasks/attention/posform.h"

#include <QLabel>

namespace {
QLabel *stimulusLabel(QWidget *parent, const char *name, const QString &text, const QString &family,
                      int points) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    QFont f(family);
    f.setPointSize(points);
    l->setFont(f);
    l->hide();
    return l;
}
} // namespace

TPosform::TPosform(QWidget *parent) : VForm(QStringLiteral("posForm"), QStringLiteral("Posform"), parent) {
    FixL = stimulusLabel(this, "FixL", QStringLiteral("+"), QStringLiteral("Arial"), 20);
    wordL = stimulusLabel(this, "wordL", QString(), QStringLiteral("Arial"), 20);
    StarL = stimulusLabel(this, "StarL", QStringLiteral("h"), QStringLiteral("Wingdings 3"), 27);
    starl3 = stimulusLabel(this, "starl3", QStringLiteral("E"), QStringLiteral("Arial"), 27);
}

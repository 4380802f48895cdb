#include "tasks/attention/posform.h"

#include "markers/radiogroup.h"

#include <QCheckBox>

TPosform::TPosform(QWidget *parent) : VForm(QStringLiteral("posForm"), QStringLiteral("Posform"), parent) {
    biastypeRbox = new RadioGroup(QStringLiteral("biastypeRbox"), QString(),
                                  {QStringLiteral("Neu"), QStringLiteral("Mean"), QStringLiteral("Flank"),
                                   QStringLiteral("CF"), QStringLiteral("IF"), QStringLiteral("neg"),
                                   QStringLiteral("pos"), QStringLiteral("plc")},
                                  0, this);
    biastypeRbox->setEnabled(false);
    biastypeRbox->hide();
    trainawayCBox = new QCheckBox(QStringLiteral("Train away FT"), this);
    trainawayCBox->setObjectName(QStringLiteral("trainawayCBox"));
    trainawayCBox->setChecked(true);
    trainawayCBox->setEnabled(false);
    trainawayCBox->hide();
    traintowardCBox = new QCheckBox(QStringLiteral("Train TPo"), this);
    traintowardCBox->setObjectName(QStringLiteral("traintowardCBox"));
    traintowardCBox->setChecked(true);
    traintowardCBox->setEnabled(false);
    traintowardCBox->hide();
}

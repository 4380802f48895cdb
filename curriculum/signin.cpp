#include "curriculum/signin.h"

#include "app/clock.h"
#include "app/kelpounit.h"

#include <QCoreApplication>
#include <QLabel>

namespace {
QLabel *hiddenField(QWidget *parent, const char *name, const char *designValue) {
    auto *l = new QLabel(QString::fromLatin1(designValue), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->hide();
    return l;
}
} // namespace

TSignin::TSignin(QWidget *parent) : VForm(QStringLiteral("Signin"), QStringLiteral("Vesk 15.56"), parent) {
    sidhold = hiddenField(this, "sidhold", "sidhold");
    sidahold = hiddenField(this, "sidahold", "sidahold");
    PROGt = hiddenField(this, "PROGt", "0009");
    userwhere = hiddenField(this, "userwhere", "0");
    Label1 = hiddenField(this, "Label1", "15.56");
    resize(1000, 700);
}

void TSignin::FormShow() { Frequency = vesk::clock().counterFrequency(); }

void TSignin::FormClose() { QCoreApplication::quit(); }

#include "app/aboutbox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString aboutVersionText(const QDate &today) {
    return QStringLiteral("Version 15.56.%1%2").arg(today.dayOfWeek()).arg(today.month());
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    ProductName = new QLabel(QStringLiteral("VESK"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel(aboutVersionText(QDate::currentDate()), this);
    Version->setObjectName(QStringLiteral("Version"));
    debuglbl = new QLabel(QStringLiteral("Build:"), this);
    debuglbl->setObjectName(QStringLiteral("debuglbl"));
    for (QLabel *l : {ProductName, Version, debuglbl}) {
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

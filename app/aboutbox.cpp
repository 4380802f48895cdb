/*
 * Builds the modal About dialog: a large bold product name, a version line from aboutVersionText,
 * a build label and an OK button that accepts the dialog. Its minimum size is the largest of fixed
 * floors, the window title's width plus room for the title-bar controls, and the layout's natural
 * size.
 */
#include "app/aboutbox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kMinimumWidth = 360;
constexpr int kMinimumHeight = 200;
constexpr int kTitleBarButtonsWidth = 160; // close, maximise, minimise and the window icon
} // namespace

QString aboutVersionText(const QDate &today) {
    // The last two parts come from the date, so a Wednesday in March gives Version 15.56.33.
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
    // Plain text keeps the labels from reading any markup in their text.
    for (QLabel *l : {ProductName, Version, debuglbl}) {
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Room for the title bar's caption and buttons and for every line at full width.
    layout->setContentsMargins(24, 18, 24, 18);
    // This is measured after the margins are set, so the layout's size hints already include them,
    // and with the dialog's own font.
    const int titleRoom = fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtonsWidth;
    setMinimumSize(std::max({kMinimumWidth, titleRoom, layout->sizeHint().width()}),
                   std::max(kMinimumHeight, layout->sizeHint().height()));
}

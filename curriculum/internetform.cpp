/*
 * Names the study's data-sending web site, taken from the setting "web/senddata", and opens it in
 * the system browser on request; nothing is loaded inside the form itself. The address is read
 * again at each showing, so a changed setting appears the next time the form opens.
 */
#include "curriculum/internetform.h"

#include "app/settings.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

Tinternetform::Tinternetform(QWidget *parent)
    : VForm(QStringLiteral("internetform"), QStringLiteral("Send data"), parent) {
    auto *layout = new QVBoxLayout(this);
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // With link following off, a clicked anchor is not loaded into the QTextBrowser; it goes to
    // anchorClicked, which hands it to the system browser.
    WebBrowser1->setOpenLinks(false);
    layout->addWidget(WebBrowser1, 1);
    OpenSiteB = new QPushButton(QStringLiteral("Open the study's web site"), this);
    OpenSiteB->setObjectName(QStringLiteral("OpenSiteB"));
    layout->addWidget(OpenSiteB);
    CloseB = new QPushButton(QStringLiteral("Close"), this);
    CloseB->setObjectName(QStringLiteral("CloseB"));
    layout->addWidget(CloseB);
    connect(OpenSiteB, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(siteAddress())); });
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this,
            [](const QUrl &url) { QDesktopServices::openUrl(url); });
    connect(CloseB, &QPushButton::clicked, this, [this] { hide(); });
    resize(800, 500);
}

QString Tinternetform::siteAddress() {
    // The second argument is the fallback used when the setting is absent.
    return vesk::settingText(QStringLiteral("web/senddata"),
                             QStringLiteral("https://vesk.example.org/senddata"));
}

void Tinternetform::FormShow() {
    // An outside site is opened in the system browser; this page only names it.
    const QUrl url(siteAddress());
    // The address is set as plain text, so it is shown but not made into a link.
    WebBrowser1->setPlainText(
        QStringLiteral("The study's web site for sending data:\n%1").arg(url.toString()));
}

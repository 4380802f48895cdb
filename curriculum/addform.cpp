/*
 * Builds the "Additional information" form: a toolbar of three actions over two equal panes. On
 * each show the read-only left pane gets the current session's "Addinfo" text, or is emptied when
 * no content row is found. "Get file from internet" fetches the page at the "web/addinfo" setting
 * and puts it in the right pane, a ClosedTextBrowser that shows the HTML without loading anything
 * it references. Leaving by the exit action or by closing the window hands control back to Lesson
 * through returnFromAddinfo.
 */
#include "curriculum/addform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/addformdownload.h"
#include "curriculum/lesson.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/lessontools.h"
#include "data/dataset.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace vesk;

// With openLinks off, a clicked link never navigates inside the pane. Only http and https links go
// to the desktop's browser, and any other scheme is ignored.
ClosedTextBrowser::ClosedTextBrowser(QWidget *parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
    });
}

// Every resource request gets an empty QVariant, so images and style sheets named in the
// downloaded HTML are never read from disk or network.
QVariant ClosedTextBrowser::loadResource(int type, const QUrl &name) {
    (void)type, (void)name;
    return {};
}

Taddform::Taddform(QWidget *parent)
    : VForm(QStringLiteral("addform"), QStringLiteral("Additional information"), parent),
      content_(std::make_unique<db::Dataset>()) {
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ExitA = ToolBar1->addAction(QStringLiteral("Back to the lesson"));
    ExitA->setObjectName(QStringLiteral("ExitA"));
    FontA = ToolBar1->addAction(QStringLiteral("Change fonts"));
    FontA->setObjectName(QStringLiteral("FontA"));
    GetFileA = ToolBar1->addAction(QStringLiteral("Get file from internet"));
    GetFileA->setObjectName(QStringLiteral("GetFileA"));
    layout->addWidget(ToolBar1);
    auto *panes = new QHBoxLayout();
    AddinfoMemo = new QPlainTextEdit(this);
    AddinfoMemo->setObjectName(QStringLiteral("AddinfoMemo"));
    AddinfoMemo->setReadOnly(true);
    QFont f = AddinfoMemo->font();
    f.setPointSize(13);
    AddinfoMemo->setFont(f);
    AddinfoMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: purple; }"));
    WebPane = new ClosedTextBrowser(this);
    WebPane->setObjectName(QStringLiteral("WebPane"));
    // Both panes get stretch 1, so they split the width evenly.
    panes->addWidget(AddinfoMemo, 1);
    panes->addWidget(WebPane, 1);
    layout->addLayout(panes, 1);
    connect(ExitA, &QAction::triggered, this, &Taddform::ExitAClick);
    connect(GetFileA, &QAction::triggered, this, &Taddform::GetFileAClick);
    connect(FontA, &QAction::triggered, this, &Taddform::FontAClick);
}

Taddform::~Taddform() = default;

// With no lessons object, -1 and 0 are passed as session and program. A failed lookup empties the
// memo rather than leaving the previous session's text.
void Taddform::FormShow() {
    const bool found = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1,
                                              lessons ? lessons->program() : 0);
    AddinfoMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("Addinfo")).asString()
                                    : QString());
}

void Taddform::ExitAClick() {
    hide();
    if (Lesson) Lesson->returnFromAddinfo();
}

// The visibility check keeps returnFromAddinfo from running when the lesson is already on screen,
// for instance after ExitAClick.
void Taddform::FormClose() {
    // Closing leads back to the lesson as the exit button does.
    if (Lesson && !Lesson->isVisible()) Lesson->returnFromAddinfo();
}

// The address comes from the "web/addinfo" setting, with an empty default. download turns an empty
// or non-HTTPS address into a failure, so only the error message appears and the pane keeps its
// old page.
void Taddform::GetFileAClick() {
    const QUrl address(settingText(QStringLiteral("web/addinfo"), QString()));
    const lessonrow::Download got = lessonrow::download(address);
    if (!got.ok) {
        ui::ShowMessage(QStringLiteral("Error in file download."));
        return;
    }
    // The body is decoded as UTF-8, whatever charset the server declares.
    WebPane->setHtml(QString::fromUtf8(got.body));
    ui::ShowMessage(QStringLiteral("Download successful."));
}

void Taddform::FontAClick() {
    lessontools::changeFont(this, AddinfoMemo);
}

/*
 * Builds and drives the form every task ends on: it shows a fixed thank-you text, a Swedish text
 * or the study definition's debrief, and on "Continue" or close asks hub::thanksRoute where the
 * participant goes next. The route takes the programme, the running count of earlier routings,
 * whole days since registration and the participant's assessord from the regs row. The
 * end-of-program route runs the hub's closing procedure before endProgram, which closes the
 * sign-in form and quits the application.
 */
#include "curriculum/thanks.h"

#include "app/forms.h"
#include "app/kelpounit.h"
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "tasks/questionnaires/assess.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

using namespace vesk;

TThanks::TThanks(QWidget *parent) : VForm(QStringLiteral("Thanks"), QStringLiteral("Thank you"), parent) {
    resize(1024, 600);
    const auto label = [this](const char *name, const char *text, int y) {
        auto *l = new QLabel(QLatin1String(text), this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setPointSize(20);
        l->setFont(f);
        l->setGeometry(112, y, 800, 50);
        return l;
    };
    Label1 = label("Label1", "Thank you for your participation.  ", 150);
    Label2 = label("Label2", "Please press the button below to ", 200);
    Label3 = label("Label3", "continue.", 250);
    ContinueB = new QPushButton(QStringLiteral("Continue"), this);
    ContinueB->setObjectName(QStringLiteral("ContinueB"));
    ContinueB->setGeometry(412, 350, 200, 60);
    connect(ContinueB, &QPushButton::clicked, this, [this] { ContinueBClick(); });
    // Signin is closed first so that form's own close runs, since closing it ends the program;
    // quit then stops the event loop.
    endProgram = [] {
        if (Signin) static_cast<QWidget *>(Signin)->close();
        QApplication::quit();
    };
}

void TThanks::FormShow() {
    // Only tables that are closed are opened, and only when the database is connected.
    if (DBform && DBform->ABSDatabase1->isConnected()) {
        for (db::Dataset *t : {DBform->ABSTable2, DBform->ABSTable3})
            if (!t->isOpen()) t->open();
    }
    // Labels are 800 wide and the button 200, so these keep them centred: at the constructed width
    // of 1024, half is 512, giving x 112 and 412 as in the constructor, while a narrow form pins
    // them at 0.
    const int half = width() / 2;
    for (QLabel *l : {Label1, Label2, Label3})
        l->move(std::max(0, half - 400), l->y());
    ContinueB->move(std::max(0, half - 100), ContinueB->y());
    // The Swedish text replaces any debrief and leaves the third label empty.
    if (useSwedishTexts()) {
        Label1->setText(QStringLiteral("Tack!"));
        Label2->setText(QStringLiteral("Du har nu genomfört ett träningstillfälle!"));
        Label3->clear();
        ContinueB->setText(QStringLiteral("Fortsätt"));
        return;
    }
    ContinueB->setText(QStringLiteral("Continue"));
    QString debrief;
    // A debrief is read only when the definitions dataset is open and on a record; otherwise the
    // default three-line text is shown.
    if (DBform && DBform->ABSDatabase1->isConnected() && definitions().isOpen() && definitions().recNo() > 0)
        debrief = definitions().fieldByName(QStringLiteral("debrief")).asString().trimmed();
    if (debrief.isEmpty()) {
        Label1->setText(QStringLiteral("Thank you for your participation.  "));
        Label2->setText(QStringLiteral("Please press the button below to "));
        Label3->setText(QStringLiteral("continue."));
        // Puts Label1 back at its default place after a debrief moved and enlarged it on an
        // earlier showing.
        Label1->setGeometry(Label1->x(), 150, 800, 50);
    } else {
        Label1->setText(debrief);
        Label1->setGeometry(Label1->x(), 50, 800, 280);
        Label2->clear();
        Label3->clear();
    }
}

hub::ThanksRoute TThanks::route() {
    // Set while routing, so a FormClose reached during this call does not route again.
    routing_ = true;
    const int program = lessons ? lessons->program() : 0;
    qint64 days = 0;
    int assessord = 0;
    if (lessons && DBform && lessons->locateParticipant()) {
        db::Dataset &regs = *DBform->ABSTable7;
        const QDateTime registered = regs.fieldByName(QStringLiteral("tdate")).asDateTime();
        if (registered.isValid()) {
            const qint64 secs = registered.secsTo(QDateTime::currentDateTime());
            // Whole days, rounded down: 90000 seconds gives 1, and -1 second gives -1 rather than
            // 0.
            days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        }
        assessord = int(regs.fieldByName(QStringLiteral("assessord")).asInteger());
    }
    const hub::ThanksDecision d = hub::thanksRoute(program, thnksuserwhere, days, assessord);
    // The decision carries the updated routing count, which is kept for the next call.
    thnksuserwhere = d.count;
    if (d.cusession && lessons) lessons->cusession = *d.cusession;
    hide();
    switch (d.route) {
    case hub::ThanksRoute::Hub:
        if (lessons) lessons->show();
        break;
    case hub::ThanksRoute::Lesson:
        if (Lesson) static_cast<QWidget *>(Lesson)->show();
        break;
    case hub::ThanksRoute::Questionnaires:
        if (Assess) static_cast<QWidget *>(Assess)->show();
        break;
    case hub::ThanksRoute::EndProgram:
        // Ending the program closes the sitting as closing the hub does: export,
        // queue, upload and the participant told, before the program ends.
        if (lessons) lessons->runClosingProcedure();
        if (endProgram) endProgram();
        break;
    }
    routing_ = false;
    return d.route;
}

void TThanks::ContinueBClick() {
    route();
}

void TThanks::FormClose() {
    if (!routing_) route();
}

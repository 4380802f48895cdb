#include "curriculum/signin.h"

#include "app/session.h"

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "curriculum/lessons.h"
#include "curriculum/registration.h"
#include "data/dbform.h"
#include "tasks/further/zuform.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <clocale>

using namespace vesk;
using namespace vesk::signin;

namespace {

template <typename T> T *named(T *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *plainLabel(QWidget *parent, const char *name, const QString &text) {
    auto *l = named(new QLabel(text, parent), name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *box(QWidget *parent, const char *name, const QString &text, bool masked = false) {
    auto *e = named(new QLineEdit(text, parent), name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

const char *kSigninCaption = "Please enter your username and password";
const char *kPlaceholder = "????";
constexpr int kBoxWidth = 300;
constexpr int kSigninBoxHeight = 170;
constexpr int kRegistrationBoxHeight = 250;

// Decimal point for every number formatted or parsed from here on, by Qt and by
// the C library alike.
void usePointAsDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

// The programme PROGt last showed (it is also a typing box, showing its design
// value until a programme is set).
int g_shownProgramme = 0;

void mirrorInto(TSignin &f, const vesk::Session &s) {
    f.sidhold->mirror(s.sid);
    f.sidahold->mirror(s.sida);
    if (s.programme != g_shownProgramme) {
        g_shownProgramme = s.programme;
        f.PROGt->mirror(QString::number(s.programme));
    }
    f.userwhere->mirror(s.userwhere);
    f.Label1->mirror(s.version);
}

// The program's sign-in form shows the session.
void mirrorSession(const vesk::Session &s) {
    if (Signin) mirrorInto(*Signin, s);
}

template <class F> F *sessionField(QWidget *parent, const char *name, typename F::Write write) {
    auto *f = new F(write, parent);
    f->setObjectName(QString::fromLatin1(name));
    f->hide();
    return f;
}

// Each field writes its item of the session.
template <QString vesk::Session::*Item> void writeItem(const QString &text) {
    vesk::Session s = vesk::session();
    s.*Item = text;
    vesk::setSession(s);
}

void writeProgramme(const QString &t) {
    // The registration box may hold what a person typed; the session keeps its number.
    g_shownProgramme = t.trimmed().toInt();
    if (Signin && Signin->PROGt->QLineEdit::text() != t) Signin->PROGt->QLineEdit::setText(t);
    vesk::setProgramme(g_shownProgramme);
}

} // namespace

TSignin::TSignin(QWidget *parent) : VForm(QStringLiteral("Signin"), QStringLiteral("Vesk 15.56"), parent) {
    using Label = SessionField<QLabel>;
    sidhold = sessionField<Label>(this, "sidhold", writeItem<&vesk::Session::sid>);
    sidahold = sessionField<Label>(this, "sidahold", writeItem<&vesk::Session::sida>);
    userwhere = sessionField<Label>(this, "userwhere", writeItem<&vesk::Session::userwhere>);
    Label1 = sessionField<Label>(this, "Label1", writeItem<&vesk::Session::version>);
    for (QLabel *l : {static_cast<QLabel *>(sidhold), static_cast<QLabel *>(sidahold),
                      static_cast<QLabel *>(userwhere), static_cast<QLabel *>(Label1)})
        l->setTextFormat(Qt::PlainText);
    vesk::setSessionObserver(mirrorSession);
    sidhold->mirror(vesk::session().sid);
    sidahold->mirror(vesk::session().sida);
    userwhere->mirror(vesk::session().userwhere);
    Label1->mirror(vesk::session().version);

    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    HelpwithRegistration1 =
        named(MainMenu1->addMenu(QStringLiteral("Help with Registration")), "HelpwithRegistration1");
    SendData1 = named(HelpwithRegistration1->addAction(QStringLiteral("Send data")), "SendData1");

    ProductL = plainLabel(this, "ProductL", QStringLiteral("VESK"));
    QFont big = ProductL->font();
    big.setPointSize(28);
    big.setBold(true);
    ProductL->setFont(big);
    ProductL->setAlignment(Qt::AlignCenter);
    WelcomeL =
        plainLabel(this, "WelcomeL",
                   QStringLiteral("Welcome. If you are a new user, press \"New user\" and register with the "
                                  "code you were given.\nIf you have registered before, enter your username "
                                  "and password and press \"Continue\"."));
    WelcomeL->setAlignment(Qt::AlignCenter);
    WelcomeL->setWordWrap(true);
    NewUserB = named(new QPushButton(QStringLiteral("New user"), this), "NewUserB");
    ContinueB = named(new QPushButton(QStringLiteral("Continue"), this), "ContinueB");
    ExitB = named(new QPushButton(QStringLiteral("Exit"), this), "ExitB");

    GroupBox1 = named(new QGroupBox(QLatin1String(kSigninCaption), this), "GroupBox1");
    UsernameL = plainLabel(GroupBox1, "UsernameL", QStringLiteral("Username"));
    UsernameE = box(GroupBox1, "UsernameE", QLatin1String(kPlaceholder));
    UsernameE->setMaxLength(kUserNameLength);
    PasswordL = plainLabel(GroupBox1, "PasswordL", QStringLiteral("Password"));
    PasswordE = box(GroupBox1, "PasswordE", QLatin1String(kPlaceholder), true);
    Password2L = plainLabel(GroupBox1, "Password2L", QStringLiteral("Re-type password"));
    Password2E = box(GroupBox1, "Password2E", QLatin1String(kPlaceholder), true);
    OkayB = named(new QPushButton(QStringLiteral("Okay"), GroupBox1), "OkayB");
    UpdateB = named(new QPushButton(QStringLiteral("Update"), GroupBox1), "UpdateB");
    UpdateB->hide();
    int y = 28;
    for (auto [label, edit] :
         {std::pair{UsernameL, UsernameE}, {PasswordL, PasswordE}, {Password2L, Password2E}}) {
        label->setGeometry(12, y, 120, 24);
        edit->setGeometry(135, y, 150, 24);
        y += 36;
    }
    OkayB->setGeometry(135, 150, 150, 40);
    UpdateB->setGeometry(12, 150, 110, 40);

    RegCodeL = plainLabel(this, "RegCodeL", QStringLiteral("Enter registration code"));
    Code1E = box(this, "Code1E", QStringLiteral("0000"));
    Code2E = box(this, "Code2E", QStringLiteral("0000"));
    SiteE = box(this, "SiteE", QStringLiteral("XXX"));
    PROGt = sessionField<SessionField<QLineEdit>>(this, "PROGt", writeProgramme);
    PROGt->QLineEdit::setText(QStringLiteral("0009"));
    PROGt->show();
    RegContinueB = named(new QPushButton(QStringLiteral("Continue with registration"), this), "RegContinueB");
    for (QLineEdit *e : {Code1E, Code2E})
        e->setMaxLength(4);
    SiteE->setMaxLength(3);
    for (QWidget *w : std::initializer_list<QWidget *>{RegCodeL, Code1E, Code2E, SiteE, PROGt, RegContinueB})
        w->hide();

    connect(NewUserB, &QPushButton::clicked, this, [this] { NewUserBClick(); });
    connect(RegContinueB, &QPushButton::clicked, this, [this] { RegContinueBClick(); });
    connect(OkayB, &QPushButton::clicked, this, [this] { OkayBClick(); });
    connect(ContinueB, &QPushButton::clicked, this, [this] { ContinueBClick(); });
    connect(ExitB, &QPushButton::clicked, this, [this] { ExitBClick(); });
    connect(SendData1, &QAction::triggered, this, [this] { SendData1Click(); });
    // Enter in a password box does what the visible button of the box does.
    for (QLineEdit *e : {PasswordE, Password2E})
        connect(e, &QLineEdit::returnPressed, this,
                [this] { registering_ ? OkayBClick() : ContinueBClick(); });

    resize(1000, 700);
    showSigninBox(false);
}

void TSignin::layoutByWidth() {
    const int w = width();
    MainMenu1->setGeometry(0, 0, w, MainMenu1->sizeHint().height());
    ProductL->setGeometry(0, 40, w, 60);
    WelcomeL->setGeometry(w / 2 - 300, 110, 600, 100);
    NewUserB->setGeometry(w / 3 - 250, 240, 200, 60);
    ContinueB->setGeometry(2 * w / 3 + 50, 240, 200, 60);
    ExitB->setGeometry(2 * w / 3 + 50, 320, 200, 60);
    const int x = w / 2 - 150;
    RegCodeL->setGeometry(x, 240, kBoxWidth, 24);
    Code1E->setGeometry(x, 270, 70, 28);
    Code2E->setGeometry(x + 78, 270, 70, 28);
    SiteE->setGeometry(x + 156, 270, 60, 28);
    PROGt->setGeometry(x + 224, 270, 76, 28);
    RegContinueB->setGeometry(x, 308, kBoxWidth, 40);
    GroupBox1->setGeometry(x, registering_ ? 360 : 240, kBoxWidth,
                           registering_ ? kRegistrationBoxHeight : kSigninBoxHeight);
}

void TSignin::resizeEvent(QResizeEvent *event) {
    VForm::resizeEvent(event);
    layoutByWidth();
}

void TSignin::showSigninBox(bool registering) {
    registering_ = registering;
    for (QWidget *w : std::initializer_list<QWidget *>{Password2L, Password2E, OkayB})
        w->setVisible(registering);
    UpdateB->hide();
    layoutByWidth();
    GroupBox1->show();
}

void TSignin::FormShow() {
    UsernameE->setFocus();
    usePointAsDecimalSeparator();
    // The experimenter (if it was one) has left: the next participant starts
    // without developer mode.
    vesk::setDeveloperMode(false);
    if (zuform) zuform->followDeveloperMode();

    // The welcome page, ready for the next participant.
    for (QWidget *w : std::initializer_list<QWidget *>{RegCodeL, Code1E, Code2E, SiteE, PROGt, RegContinueB})
        w->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{NewUserB, ContinueB, ExitB})
        w->show();
    showSigninBox(false);
    for (QLineEdit *e : {UsernameE, PasswordE, Password2E})
        e->setText(QLatin1String(kPlaceholder));

    const bool swedish = useSwedishTexts();
    GroupBox1->setTitle(swedish ? QStringLiteral("Fyll i ditt användarnamn och välj ett lösenord")
                                : QLatin1String(kSigninCaption));
    UsernameL->setText(swedish ? QStringLiteral("Användarnamn") : QStringLiteral("Username"));
    PasswordL->setText(swedish ? QStringLiteral("Lösenord") : QStringLiteral("Password"));
    Password2L->setText(swedish ? QStringLiteral("Upprepa lösenord") : QStringLiteral("Re-type password"));
    OkayB->setText(swedish ? QStringLiteral("Fortsätt") : QStringLiteral("Okay"));

    // The taskbar is never hidden on this platform and the form stays sizeable.
    // The resolution warning comes once per showing, over the shown form.
    QTimer::singleShot(0, this, [this] { warnAboutResolution(); });
    Frequency = vesk::clock().counterFrequency();
}

void TSignin::warnAboutResolution() {
    if (!isVisible()) return; // hidden again before the warning was due
    const QScreen *s = screen();
    if (!s) return;
    const QString warning = resolutionWarning(s->size());
    if (!warning.isEmpty()) ui::messageBox(this, QMessageBox::Information, windowTitle(), warning);
}

void TSignin::NewUserBClick() {
    for (QWidget *w : std::initializer_list<QWidget *>{NewUserB, ContinueB, GroupBox1})
        w->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{RegCodeL, Code1E, Code2E, SiteE, PROGt, RegContinueB})
        w->show();
}

void TSignin::RegContinueBClick() {
    const CodeCheck check =
        checkRegistrationCode(Code1E->text(), Code2E->text(), SiteE->text(), PROGt->text());
    if (!check.code) {
        ui::messageBox(this, QMessageBox::Warning, check.caption, check.message, QMessageBox::Ok);
        return;
    }
    GroupBox1->setTitle(QStringLiteral("Choose a username and password"));
    Password2L->setText(QStringLiteral("Re-type password"));
    showSigninBox(true);
}

void TSignin::OkayBClick() {
    if (PasswordE->text().isEmpty() || PasswordE->text() != Password2E->text()) {
        GroupBox1->setTitle(QStringLiteral("Password is invalid or did not match please type agian"));
        return;
    }
    // The code boxes may have changed since "Continue with registration".
    const CodeCheck check =
        checkRegistrationCode(Code1E->text(), Code2E->text(), SiteE->text(), PROGt->text());
    if (!check.code) {
        ui::messageBox(this, QMessageBox::Warning, check.caption, check.message, QMessageBox::Ok);
        return;
    }
    NewParticipant p;
    p.code = *check.code;
    p.userName = UsernameE->text();
    p.password = PasswordE->text();
    p.veskver = Label1->text().toDouble();
    db::Dataset &regs = *DBform->ABSTable7;

    auto refused = [this](RegisterResult r) {
        switch (r) {
        case RegisterResult::Stored:
            return false;
        case RegisterResult::CodeInUse:
            GroupBox1->setTitle(
                QStringLiteral("The code you used is already in use press cancel and try again"));
            break;
        case RegisterResult::UserNameInUse:
            GroupBox1->setTitle(QStringLiteral("Username in use please choose another"));
            break;
        case RegisterResult::BadUserName:
            GroupBox1->setTitle(
                QStringLiteral("Please choose a username of 1 to %1 characters").arg(kUserNameLength));
            break;
        case RegisterResult::Failed:
            GroupBox1->setTitle(QStringLiteral("The registration could not be stored, please try again"));
            break;
        }
        return true;
    };
    // Refusals first, so the group-assignment questions are only asked of a
    // registration that will be stored.
    if (refused(checkNewParticipant(regs, p.code, p.userName))) return;

    if (p.code.program == kGroupAssignmentProgram) {
        const QString caption = QStringLiteral("Please enter participant details below");
        for (;;) {
            QString cohort, place;
            if (!ui::InputQuery(caption, QStringLiteral("Cohort(1..200): "), cohort) ||
                !ui::InputQuery(caption, QStringLiteral("Order in cohort(1..10): "), place))
                break; // cancelled: the programme stays 3080
            bool okCohort = false, okPlace = false;
            const auto program =
                groupProgram(cohort.trimmed().toInt(&okCohort), place.trimmed().toInt(&okPlace));
            if (okCohort && okPlace && program) {
                p.code.program = *program;
                break;
            }
            ui::messageBox(
                this, QMessageBox::Warning, caption,
                QStringLiteral("The cohort must be a number from 1 to 200 and the order in the cohort "
                               "a number from 1 to 10."));
        }
        PROGt->setText(QString::number(p.code.program));
        PROGt->hide();
    }

    if (refused(registerParticipant(regs, p))) return;
    const ParticipantContext c = contextOfCurrentRow(regs);
    enterHub(QString::number(p.code.participantNumber()), p.code.site, QString::number(p.code.program),
             QStringLiteral("0"), c.rowId, false);
}

void TSignin::ContinueBClick() {
    db::Dataset &regs = *DBform->ABSTable7;
    const QString user = UsernameE->text(), password = PasswordE->text();
    if (!signIn(regs, user, password)) {
        GroupBox1->setTitle(
            QStringLiteral("The username and/or password do not match our information. Please try "
                           "again, also make sure to use case sensitive answers."));
        return;
    }
    const ParticipantContext c = contextOfCurrentRow(regs);
    enterHub(c.sid, c.sida, c.program, c.userwhere, c.rowId, isExperimenterAccount(user, password));
}

void TSignin::enterHub(const QString &sid, const QString &sida, const QString &program, const QString &where,
                       qint64 rowId, bool experimenter) {
    // The context is complete before the hub reads it.
    vesk::Session session = vesk::session();
    session.sid = sid;
    session.sida = sida;
    session.programme = program.trimmed().toInt();
    session.userwhere = where;
    session.experimenter = experimenter;
    session.developer = experimenter; // only the experimenter account's sign-in sets it
    vesk::setSession(session);        // the hidden fields mirror it
    signedInRow_ = rowId;
    for (QLineEdit *e : {PasswordE, Password2E})
        e->clear();

    if (zuform) zuform->followDeveloperMode();
    if (lessons) {
        lessons->show();
        if (vesk::session().developer) lessons->showAllTabs();
    }
    hide();
}

void TSignin::ExitBClick() {
    // Nobody signed in since the start: there is no study order to mark.
    if (signedInRow_ != 0 && DBform) markNextStudyOrder(*DBform->ABSTable7, signedInRow_);
    close();
}

void TSignin::SendData1Click() {
    if (lessons) lessons->runClosingProcedure();
}

void TSignin::FormClose() {
    // The taskbar needs no restoring on this platform.
    QCoreApplication::quit();
}

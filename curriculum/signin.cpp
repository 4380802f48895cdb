/*
 * Builds the sign-in window that starts each participant's visit. It has a welcome page with a
 * user-name and password box, and a registration page whose code boxes lead back into the same
 * box, where the participant chooses a name and password. Buttons pass the typed text to the
 * registration functions. A successful sign-in or registration fills the session, shows the
 * lessons hub and hides this form. Hidden session fields mirror the session through an observer,
 * and PROGt both shows and writes the programme. Boxes hold a hint until typed into, and focus
 * handling and textEdited handling make typing replace it.
 */
#include "curriculum/signin.h"

#include "app/session.h"

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/studysecrets.h"
#include "curriculum/lessons.h"
#include "curriculum/registration.h"
#include "data/dbform.h"
#include "tasks/further/zuform.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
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

// Names the widget and returns the same pointer, so creating and naming fit in one expression.
template <typename T> T *named(T *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Plain text format keeps label text from being read as rich-text markup.
QLabel *plainLabel(QWidget *parent, const char *name, const QString &text) {
    auto *l = named(new QLabel(text, parent), name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Masked boxes use password echo, so typed characters are not shown.
QLineEdit *box(QWidget *parent, const char *name, const QString &text, bool masked = false) {
    auto *e = named(new QLineEdit(text, parent), name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

const char *kSigninCaption = "Please enter your username and password";
// Fixed layout sizes in pixels: the box column is 300 wide, the sign-in box at least 170 high and
// the registration box at least 250, with box rows 36 apart.
constexpr int kBoxWidth = 300;
constexpr int kSigninBoxHeight = 170;
constexpr int kRegistrationBoxHeight = 250;
constexpr int kRowHeight = 36;
constexpr int kButtonHeight = 40;

// A box showing the hint: typing replaces the hint instead of adding to it, even
// where the hint was not selected (a click placed the cursor inside it).
void dropHintFromTyping(QLineEdit *e, const QString &typed) {
    // Only the first edit after showHints does anything; the flag is cleared at once, so later
    // edits are left as typed.
    if (!e->property("showsHint").toBool()) return;
    e->setProperty("showsHint", false);
    // If the hint was selected, typing has already replaced it: typing "a" gives "a", which is not
    // longer than the hint, so nothing more happens.
    if (typed.size() <= qsizetype(qstrlen(kHint)) || !typed.contains(QLatin1String(kHint))) return;
    QString text = typed;
    const int at = e->cursorPosition();
    const qsizetype hintAt = text.indexOf(QLatin1String(kHint));
    text.remove(hintAt, qstrlen(kHint));
    e->setText(text);
    // A cursor after the hint moves back by its length (5 becomes 1 in the example); a cursor
    // before it stays where it is.
    e->setCursorPosition(at > hintAt ? at - int(qstrlen(kHint)) : at);
}

// Decimal point for every number formatted or parsed from here on, by Qt and by
// the C library alike.
void usePointAsDecimalSeparator() {
    // setlocale covers the C library's number handling and QLocale::setDefault covers Qt's;
    // numbers pass through both.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

// The programme PROGt last showed (it is also a typing box, showing its design
// value until a programme is set).
int g_shownProgramme = 0;

// Called for every session change, so PROGt is rewritten only when the programme itself changed;
// text a person is typing there is not overwritten by other items.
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
    // With no Signin form, the observer does nothing.
    if (Signin) mirrorInto(*Signin, s);
}

// Session fields are created hidden, each handed the write function for its item.
template <class F> F *sessionField(QWidget *parent, const char *name, typename F::Write write) {
    auto *f = new F(write, parent);
    f->setObjectName(QString::fromLatin1(name));
    f->hide();
    return f;
}

// Each field writes its item of the session.
template <QString vesk::Session::*Item> void writeItem(const QString &text) {
    // The whole session is copied, one item is replaced and the session is stored back, so the
    // other items keep their values.
    vesk::Session s = vesk::session();
    s.*Item = text;
    vesk::setSession(s);
}

void writeProgramme(const QString &t) {
    // The registration box may hold what a person typed; the session keeps its number.
    g_shownProgramme = t.trimmed().toInt();
    // The box is set only when its text differs from what was written.
    if (Signin && Signin->PROGt->QLineEdit::text() != t) Signin->PROGt->QLineEdit::setText(t);
    // g_shownProgramme is updated before setProgramme, so mirrorInto, if it runs for this
    // programme, finds it already shown and leaves PROGt alone.
    vesk::setProgramme(g_shownProgramme);
}

} // namespace

// The caption is a bold, word-wrapped label inside the group box, so a long caption can take
// several lines.
CaptionBox::CaptionBox(const QString &caption, QWidget *parent) : QGroupBox(parent) {
    caption_ = new QLabel(caption, this);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
}

void CaptionBox::setTitle(const QString &caption) {
    caption_->setText(caption);
    // Screen readers get the caption through the accessible name.
    setAccessibleName(caption);
}

int CaptionBox::captionHeight() const {
    // Height the wrapped caption needs at the box width minus both margins.
    return caption_->heightForWidth(width() - 2 * kMargin);
}

TSignin::TSignin(QWidget *parent) : VForm(QStringLiteral("Signin"), QStringLiteral("Vesk 15.56"), parent) {
    using Label = SessionField<QLabel>;
    // Hidden fields for the session items: each writes its item back through writeItem and shows
    // it through mirror.
    sidhold = sessionField<Label>(this, "sidhold", writeItem<&vesk::Session::sid>);
    sidahold = sessionField<Label>(this, "sidahold", writeItem<&vesk::Session::sida>);
    userwhere = sessionField<Label>(this, "userwhere", writeItem<&vesk::Session::userwhere>);
    Label1 = sessionField<Label>(this, "Label1", writeItem<&vesk::Session::version>);
    for (QLabel *l : {static_cast<QLabel *>(sidhold), static_cast<QLabel *>(sidahold),
                      static_cast<QLabel *>(userwhere), static_cast<QLabel *>(Label1)})
        l->setTextFormat(Qt::PlainText);
    // From here on every session change is mirrored into this form; the four fields take their
    // current values directly.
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

    GroupBox1 = named(new CaptionBox(QLatin1String(kSigninCaption), this), "GroupBox1");
    GroupBox1->captionLabel()->setObjectName(QStringLiteral("GroupBox1Caption"));
    UsernameL = plainLabel(GroupBox1, "UsernameL", QStringLiteral("Username"));
    UsernameE = box(GroupBox1, "UsernameE", QLatin1String(kHint));
    // The length limit matches the user-name column of regs, 20 characters.
    UsernameE->setMaxLength(kUserNameLength);
    PasswordL = plainLabel(GroupBox1, "PasswordL", QStringLiteral("Password"));
    PasswordE = box(GroupBox1, "PasswordE", QLatin1String(kHint), true);
    Password2L = plainLabel(GroupBox1, "Password2L", QStringLiteral("Re-type password"));
    Password2E = box(GroupBox1, "Password2E", QLatin1String(kHint), true);
    OkayB = named(new QPushButton(QStringLiteral("Okay"), GroupBox1), "OkayB");
    UpdateB = named(new QPushButton(QStringLiteral("Update"), GroupBox1), "UpdateB");
    UpdateB->hide();
    // The three boxes share the hint handling: eventFilter selects the hint on focus and
    // dropHintFromTyping removes it on the first edit.
    for (QLineEdit *e : {UsernameE, PasswordE, Password2E}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [e](const QString &typed) { dropHintFromTyping(e, typed); });
    }

    RegCodeL = plainLabel(this, "RegCodeL", QStringLiteral("Enter registration code"));
    RegCodeL->setWordWrap(true);
    CodeL = plainLabel(this, "CodeL", QStringLiteral("Participant code"));
    SiteL = plainLabel(this, "SiteL", QStringLiteral("Site letters"));
    ProgL = plainLabel(this, "ProgL", QStringLiteral("Programme"));
    Code1E = box(this, "Code1E", QStringLiteral("0000"));
    Code2E = box(this, "Code2E", QStringLiteral("0000"));
    SiteE = box(this, "SiteE", QStringLiteral("XXX"));
    // PROGt is the only visible session field; it writes through writeProgramme and starts with
    // the design text 0009, not the session's programme.
    PROGt = sessionField<SessionField<QLineEdit>>(this, "PROGt", writeProgramme);
    PROGt->QLineEdit::setText(QStringLiteral("0009"));
    PROGt->show();
    RegContinueB = named(new QPushButton(QStringLiteral("Continue with registration"), this), "RegContinueB");
    BackB = named(new QPushButton(QStringLiteral("Back"), this), "BackB");
    BackB->setToolTip(QStringLiteral("Back to signing in"));
    // Code boxes take four characters and the site box three, matching what checkRegistrationCode
    // accepts.
    for (QLineEdit *e : {Code1E, Code2E})
        e->setMaxLength(4);
    SiteE->setMaxLength(3);
    // The registration widgets stay hidden until New user is pressed.
    for (QWidget *w : registrationWidgets())
        w->hide();

    connect(NewUserB, &QPushButton::clicked, this, [this] { NewUserBClick(); });
    connect(RegContinueB, &QPushButton::clicked, this, [this] { RegContinueBClick(); });
    connect(OkayB, &QPushButton::clicked, this, [this] { OkayBClick(); });
    connect(ContinueB, &QPushButton::clicked, this, [this] { ContinueBClick(); });
    connect(ExitB, &QPushButton::clicked, this, [this] { ExitBClick(); });
    connect(BackB, &QPushButton::clicked, this, [this] { BackBClick(); });
    connect(SendData1, &QAction::triggered, this, [this] { SendData1Click(); });
    // Enter in a password box does what the visible button of the box does.
    for (QLineEdit *e : {PasswordE, Password2E})
        connect(e, &QLineEdit::returnPressed, this,
                [this] { registering_ ? OkayBClick() : ContinueBClick(); });

    resize(1000, 700);
    // Starts in sign-in mode, which also lays out every widget once.
    showSigninBox(false);
}

// Widgets of the registration page, shown and hidden together; GroupBox1 is not among them because
// both pages use it.
std::vector<QWidget *> TSignin::registrationWidgets() const {
    return {RegCodeL, CodeL, SiteL, ProgL, Code1E, Code2E, SiteE, PROGt, RegContinueB, BackB};
}

// Places every widget in absolute coordinates from the current width. For example, at w 1000 the
// registration column starts at x 350, New user at 83 and Continue at 716.
void TSignin::layoutByWidth() {
    const int w = width();
    MainMenu1->setGeometry(0, 0, w, MainMenu1->sizeHint().height());
    ProductL->setGeometry(0, 40, w, 60);
    const int welcomeWidth = std::min(600, w - 20);
    WelcomeL->setGeometry((w - welcomeWidth) / 2, 110, welcomeWidth,
                          std::max(100, WelcomeL->heightForWidth(welcomeWidth)));
    NewUserB->setGeometry(w / 3 - 250, 240, 200, 60);
    ContinueB->setGeometry(2 * w / 3 + 50, 240, 200, 60);
    ExitB->setGeometry(2 * w / 3 + 50, 320, 200, 60);
    const int x = w / 2 - 150;
    RegCodeL->setGeometry(x, 240, kBoxWidth, RegCodeL->heightForWidth(kBoxWidth));
    // Code labels sit below the wrapped registration caption, however many lines it takes.
    const int labelsY = RegCodeL->geometry().bottom() + 4;
    const int labelHeight = CodeL->sizeHint().height();
    CodeL->setGeometry(x, labelsY, 136, labelHeight);
    SiteL->setGeometry(x + 142, labelsY, 76, labelHeight);
    ProgL->setGeometry(x + 222, labelsY, 78, labelHeight);
    const int boxesY = labelsY + labelHeight + 2;
    Code1E->setGeometry(x, boxesY, 64, 28);
    Code2E->setGeometry(x + 72, boxesY, 64, 28);
    SiteE->setGeometry(x + 142, boxesY, 70, 28);
    PROGt->setGeometry(x + 222, boxesY, 78, 28);
    BackB->setGeometry(x, boxesY + 38, 90, kButtonHeight);
    RegContinueB->setGeometry(x + 100, boxesY + 38, kBoxWidth - 100, kButtonHeight);
    // While registering, the box sits below the registration buttons; while signing in, it takes
    // the welcome buttons' row at y 240.
    GroupBox1->move(x, registering_ ? RegContinueB->geometry().bottom() + 12 : 240);
    layoutBox();
}

// The box's rows start below its caption, however many lines the caption takes;
// the box is at least as high as specified and grows when the caption needs it.
void TSignin::layoutBox() {
    // The width is fixed first, so the caption height is worked out for the final width.
    GroupBox1->resize(kBoxWidth, GroupBox1->height());
    const int m = CaptionBox::kMargin;
    GroupBox1->captionLabel()->setGeometry(m, m, kBoxWidth - 2 * m, GroupBox1->captionHeight());
    int y = GroupBox1->contentTop();
    for (auto [label, edit] :
         {std::pair{UsernameL, UsernameE}, {PasswordL, PasswordE}, {Password2L, Password2E}}) {
        label->setGeometry(m, y, 120, 24);
        edit->setGeometry(135, y, 150, 24);
        // The re-type row adds height only when it is visible, so the sign-in box has no gap where
        // it is hidden.
        if (edit->isVisibleTo(GroupBox1) || edit != Password2E) y += kRowHeight;
    }
    OkayB->setGeometry(135, y + 4, 150, kButtonHeight);
    UpdateB->setGeometry(m, y + 4, 110, kButtonHeight);
    // While registering, the box must also hold Okay; while signing in, the end of the rows plus
    // the margin is enough, and the minimum height still applies.
    const int needed = (registering_ ? OkayB->geometry().bottom() : y) + m;
    GroupBox1->resize(kBoxWidth, std::max(registering_ ? kRegistrationBoxHeight : kSigninBoxHeight, needed));
}

void TSignin::setBoxCaption(const QString &caption) {
    // A caption with more lines moves the rows down and may grow the box, so everything is laid
    // out again.
    GroupBox1->setTitle(caption);
    layoutByWidth();
}

void TSignin::resizeEvent(QResizeEvent *event) {
    VForm::resizeEvent(event);
    layoutByWidth();
}

void TSignin::showSigninBox(bool registering) {
    // Registering shows the re-type row and Okay, and signing in hides them; UpdateB is hidden in
    // both cases.
    registering_ = registering;
    for (QWidget *w : std::initializer_list<QWidget *>{Password2L, Password2E, OkayB})
        w->setVisible(registering);
    UpdateB->hide();
    layoutByWidth();
    // The box is shown after layout, so it appears at its new place and size.
    GroupBox1->show();
}

bool TSignin::eventFilter(QObject *watched, QEvent *event) {
    // A box showing the hint is selected whole when it gets focus, by mouse or
    // key, so typing replaces the hint (after the click has placed the cursor).
    if (event->type() == QEvent::FocusIn)
        if (auto *e = qobject_cast<QLineEdit *>(watched); e && isHint(e->text()))
            QTimer::singleShot(0, e, [e] {
                if (isHint(e->text())) e->selectAll();
            });
    // The event is never consumed here; it goes on to VForm's filter.
    return VForm::eventFilter(watched, event);
}

void TSignin::showHints() {
    // A focused box is selected at once, since it gets no new FocusIn to select the hint.
    for (QLineEdit *e : {UsernameE, PasswordE, Password2E}) {
        e->setText(QLatin1String(kHint));
        e->setProperty("showsHint", true);
        if (e->hasFocus()) e->selectAll();
    }
}

// The first step: sign in, or start a registration.
void TSignin::showWelcome() {
    // The registration page is hidden and the welcome buttons return, with the sign-in box and
    // fresh hints.
    for (QWidget *w : registrationWidgets())
        w->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{NewUserB, ContinueB, ExitB})
        w->show();
    showSigninBox(false);
    showHints();
}

void TSignin::BackBClick() {
    showWelcome();
    // The caption follows the language setting, as in FormShow, and focus returns to the user
    // name.
    setBoxCaption(useSwedishTexts() ? QStringLiteral("Fyll i ditt användarnamn och välj ett lösenord")
                                    : QLatin1String(kSigninCaption));
    UsernameE->setFocus(Qt::OtherFocusReason);
}

void TSignin::FormShow() {
    usePointAsDecimalSeparator();
    // The experimenter (if it was one) has left: the next participant starts
    // without developer mode.
    vesk::setDeveloperMode(false);
    // The developer-mode follower and the hub are reset before the next participant can act.
    if (zuform) zuform->followDeveloperMode();
    // Signed out: the hub keeps no text of the one who left.
    if (lessons) lessons->clearParticipantTexts();

    // The welcome page, ready for the next participant.
    showWelcome();
    UsernameE->setFocus();

    // The box labels are set from the language on every showing; RegContinueBClick puts the
    // English re-type label back for registration.
    const bool swedish = useSwedishTexts();
    setBoxCaption(swedish ? QStringLiteral("Fyll i ditt användarnamn och välj ett lösenord")
                          : QLatin1String(kSigninCaption));
    UsernameL->setText(swedish ? QStringLiteral("Användarnamn") : QStringLiteral("Username"));
    PasswordL->setText(swedish ? QStringLiteral("Lösenord") : QStringLiteral("Password"));
    Password2L->setText(swedish ? QStringLiteral("Upprepa lösenord") : QStringLiteral("Re-type password"));
    OkayB->setText(swedish ? QStringLiteral("Fortsätt") : QStringLiteral("Okay"));

    // The taskbar is never hidden on this platform and the form stays sizeable.
    // The resolution warning comes once per showing, over the shown form.
    QTimer::singleShot(0, this, [this] { warnAboutResolution(); });
    // Frequency is taken from the clock again on each showing.
    Frequency = vesk::clock().counterFrequency();
}

void TSignin::warnAboutResolution() {
    if (!isVisible()) return; // hidden again before the warning was due
    const QScreen *s = screen();
    // Without a screen there is nothing to measure, so no warning is shown.
    if (!s) return;
    const QString warning = resolutionWarning(s->size());
    if (!warning.isEmpty()) ui::messageBox(this, QMessageBox::Information, windowTitle(), warning);
}

void TSignin::NewUserBClick() {
    // A registration starts as at start-up: nothing typed by the one before, nor
    // the last participant's programme; the boxes hold their design values.
    const std::pair<QLineEdit *, const char *> codeBoxes[] = {
        {Code1E, "0000"}, {Code2E, "0000"}, {SiteE, "XXX"}, {PROGt, "0009"}};
    for (const auto &[box, design] : codeBoxes)
        box->QLineEdit::setText(QLatin1String(design));
    // -1 makes the next mirror of any other programme rewrite PROGt over the design text.
    g_shownProgramme = -1; // PROGt shows no programme now; the next session writes it again
    showHints();
    // The sign-in box stays hidden until the code has passed in RegContinueBClick.
    for (QWidget *w : std::initializer_list<QWidget *>{NewUserB, ContinueB, GroupBox1})
        w->hide();
    for (QWidget *w : registrationWidgets())
        w->show();
    // registering_ becomes true only in RegContinueBClick, once the code is accepted.
    registering_ = false;
    layoutByWidth();
}

void TSignin::RegContinueBClick() {
    // Only the code is checked here; nothing is written to regs before Okay.
    const CodeCheck check =
        checkRegistrationCode(Code1E->text(), Code2E->text(), SiteE->text(), PROGt->text());
    if (!check.code) {
        ui::messageBox(this, QMessageBox::Warning, check.caption, check.message, QMessageBox::Ok);
        return;
    }
    // The label goes back to English because FormShow may have set the Swedish one.
    Password2L->setText(QStringLiteral("Re-type password"));
    showSigninBox(true);
    setBoxCaption(QStringLiteral("Choose a username and password"));
}

void TSignin::OkayBClick() {
    // The password must be non-empty, must not be the hint and must match the re-typed one; this
    // is checked before any dataset access.
    if (PasswordE->text().isEmpty() || isHint(PasswordE->text()) || PasswordE->text() != Password2E->text()) {
        setBoxCaption(QStringLiteral("Password is invalid or did not match please type agian"));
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
    // The version is the number in Label1, which mirrors the session version; non-numeric text
    // gives 0.
    p.veskver = Label1->text().toDouble();
    db::Dataset &regs = *DBform->ABSTable7;

    // Puts a caption on the box for each refusal and returns true for every result except Stored.
    auto refused = [this](RegisterResult r) {
        switch (r) {
        case RegisterResult::Stored:
            return false;
        case RegisterResult::CodeInUse:
            setBoxCaption(QStringLiteral("The code you used is already in use press cancel and try again"));
            break;
        case RegisterResult::UserNameInUse:
            setBoxCaption(QStringLiteral("Username in use please choose another"));
            break;
        case RegisterResult::BadUserName:
            setBoxCaption(QStringLiteral("Please choose a username of 1 to %1 characters (not \"%2\")")
                              .arg(kUserNameLength)
                              .arg(QLatin1String(kHint)));
            break;
        case RegisterResult::BadPassword:
            setBoxCaption(QStringLiteral("Password is invalid or did not match please type agian"));
            break;
        case RegisterResult::Failed:
            setBoxCaption(QStringLiteral("The registration could not be stored, please try again"));
            break;
        }
        return true;
    };
    // Refusals first, so the group-assignment questions are only asked of a
    // registration that will be stored.
    if (refused(checkNewParticipant(regs, p.code, p.userName))) return;

    // Programme 3080 is replaced by 3062 or 3063, drawn from cohort and place. The prompts repeat
    // until both values are valid or either prompt is cancelled: cohort 12 and place 3 use
    // groupProgram(12, 3), while "abc" or 0 shows the warning and asks again.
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
            // Both values must parse and lie inside the table.
            if (okCohort && okPlace && program) {
                p.code.program = *program;
                break;
            }
            ui::messageBox(
                this, QMessageBox::Warning, caption,
                QStringLiteral("The cohort must be a number from 1 to 200 and the order in the cohort "
                               "a number from 1 to 10."));
        }
        // The box takes the drawn programme, or 3080 after a cancel, and stays hidden for the rest
        // of this registration.
        PROGt->setText(QString::number(p.code.program));
        PROGt->hide();
    }

    // registerParticipant checks again before appending, so a code or name taken meanwhile is
    // still refused.
    if (refused(registerParticipant(regs, p))) return;
    const ParticipantContext c = contextOfCurrentRow(regs);
    // A new participant enters with userwhere 0 and never as experimenter; the row id is that of
    // the appended row, which is now current.
    enterHub(QString::number(p.code.participantNumber()), p.code.site, QString::number(p.code.program),
             QStringLiteral("0"), c.rowId, false);
}

void TSignin::ContinueBClick() {
    db::Dataset &regs = *DBform->ABSTable7;
    const QString user = UsernameE->text(), password = PasswordE->text();
    if (!signIn(regs, user, password)) {
        setBoxCaption(QStringLiteral("The username and/or password do not match our information. Please try "
                                     "again, also make sure to use case sensitive answers."));
        return;
    }
    const ParticipantContext c = contextOfCurrentRow(regs);
    // Experimenter status is worked out again from the typed credentials, since signIn returns
    // only true or false.
    enterHub(c.sid, c.sida, c.program, c.userwhere, c.rowId, isExperimenterAccount(user, password));
}

void TSignin::enterHub(const QString &sid, const QString &sida, const QString &program, const QString &where,
                       qint64 rowId, bool experimenter) {
    // The context is complete before the hub reads it.
    vesk::Session session = vesk::session();
    session.sid = sid;
    session.sida = sida;
    // Non-numeric programme text gives programme 0.
    session.programme = program.trimmed().toInt();
    session.userwhere = where;
    session.experimenter = experimenter;
    session.developer = experimenter; // only the experimenter account's sign-in sets it
    vesk::setSession(session);        // the hidden fields mirror it
    // ExitBClick marks the study order of this row.
    signedInRow_ = rowId;
    // The password boxes are emptied as soon as they have been used; the user name stays.
    for (QLineEdit *e : {PasswordE, Password2E})
        e->clear();

    if (zuform) zuform->followDeveloperMode();
    if (lessons) {
        lessons->show();
        // The hub is shown before this form hides; with developer mode on, all of its tabs are
        // shown.
        if (vesk::session().developer) lessons->showAllTabs();
    }
    hide();
    // The warning comes after the hub is shown, with the hub as its parent.
    if (experimenter) warnAboutStandardSecrets();
}

// The experimenter, and only the experimenter, hears when the study still runs on
// the secrets every copy of the program knows.
void TSignin::warnAboutStandardSecrets() {
    const QStringList standard = vesk::secretsOnStandardValues();
    // Nothing is shown when no secret still has its standard value.
    if (standard.isEmpty()) return;
    ui::messageBox(lessons, QMessageBox::Warning, QStringLiteral("Standard secrets"),
                   QStringLiteral("This study runs on the built-in standard secrets (%1 of them: %2). Anyone "
                                  "with a copy of VESK knows them. Give the study its own with "
                                  "\"vesk --create-study DIR\" (it writes a private vesk.ini with random "
                                  "values) and copy that vesk.ini to every machine of the study.")
                       .arg(standard.size())
                       .arg(standard.join(QStringLiteral(", "))));
}

void TSignin::ExitBClick() {
    // Nobody signed in since the start: there is no study order to mark.
    if (signedInRow_ != 0 && DBform) markNextStudyOrder(*DBform->ABSTable7, signedInRow_);
    close();
}

void TSignin::SendData1Click() {
    // Send data runs the hub's closing procedure; without a hub nothing happens.
    if (lessons) lessons->runClosingProcedure();
}

void TSignin::FormClose() {
    // The taskbar needs no restoring on this platform.
    QCoreApplication::quit();
}

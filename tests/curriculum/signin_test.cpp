// The sign-in form driven through its controls over a fresh study.
#include "signinfixture.h"

#include "app/kelpounit.h"
#include "app/settings.h"
#include "app/studysecrets.h"
#include "curriculum/registration.h"
#include "data/study.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

using namespace vesk;
using vesk::test::SigninTest;

namespace {
// Counts the dialog texts that start with a prefix; questions that are asked again and again are
// counted this way.
int countStartingWith(const QStringList &texts, const QString &start) {
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(start); }));
}

// Restores the user locale when the test ends, including when a failed ASSERT returns early.
struct LocaleGuard {
    QLocale previous = userLocale();
    ~LocaleGuard() { setUserLocale(previous); }
};
} // namespace

TEST_F(SigninTest, ShowingLaysOutByWidthResetsTheBoxesAndPicksTheLanguage) {
    LocaleGuard guard;
    // A German default locale is set so that the final checks can show that showing the form
    // brings back "." as the decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // comma as decimal separator
    struct Case {
        const char *locale, *caption, *user, *repeat, *okay;
    };
    // The language comes from the user locale: only sv_SE gets Swedish texts, and sv_FI falls back
    // to English.
    const Case cases[] = {
        {"sv_SE", "Fyll i ditt användarnamn och välj ett lösenord", "Användarnamn", "Upprepa lösenord",
         "Fortsätt"},
        {"en_GB", "Please enter your username and password", "Username", "Re-type password", "Okay"},
        {"sv_FI", "Please enter your username and password", "Username", "Re-type password",
         "Okay"}, // Swedish, not SE
    };
    for (const auto &c : cases) {
        setUserLocale(QLocale(c.locale));
        // The width is fixed at 1200 so that the positions checked after the loop can be traced
        // from it.
        signin->resize(1200, 800);
        signin->UsernameE->setText("left over");
        signin->PasswordE->setText("secret");
        // Frequency is zeroed so that the check below proves show() set it again.
        Frequency = 0;
        signin->show();
        EXPECT_EQ(signin->GroupBox1->title(), c.caption) << c.locale;
        EXPECT_EQ(signin->UsernameL->text(), c.user) << c.locale;
        EXPECT_EQ(signin->Password2L->text(), c.repeat) << c.locale;
        EXPECT_EQ(signin->OkayB->text(), c.okay) << c.locale;
        EXPECT_GT(Frequency, 0);
        signin->hide();
    }
    // Layout by width w = 1200: w/3 - 250, 2w/3 + 50, w/2 - 150.
    EXPECT_EQ(signin->NewUserB->x(), 150);
    EXPECT_EQ(signin->ContinueB->x(), 850);
    EXPECT_EQ(signin->ExitB->x(), 850);
    EXPECT_EQ(signin->GroupBox1->x(), 450);
    // All three boxes, including the hidden repeat box, are reset to the hint.
    for (QLineEdit *e : {signin->UsernameE, signin->PasswordE, signin->Password2E})
        EXPECT_EQ(e->text(), "????");
    // Passwords are masked; the repeat box belongs to registration only.
    EXPECT_EQ(signin->PasswordE->echoMode(), QLineEdit::Password);
    EXPECT_EQ(signin->Password2E->echoMode(), QLineEdit::Password);
    signin->show();
    EXPECT_TRUE(signin->UsernameE->isVisible());
    EXPECT_TRUE(signin->PasswordE->isVisible());
    // In sign-in mode the repeat-password box, UpdateB and the programme box all stay hidden.
    EXPECT_FALSE(signin->Password2E->isVisible());
    EXPECT_FALSE(signin->UpdateB->isVisible());
    EXPECT_FALSE(signin->PROGt->isVisible());
    // Showing the form leaves a default locale with "." as the decimal point, so printf-style
    // formatting gives "1.50" and not "1,50".
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_EQ(QString::asprintf("%.2f", 1.5), "1.50");
}

TEST_F(SigninTest, ResolutionWarningOncePerShowing) {
    // The expected text comes from the same function, applied to the form's own screen size. The
    // test needs that screen to be under the threshold.
    const QString expected = signin::resolutionWarning(signin->screen()->size());
    ASSERT_FALSE(expected.isEmpty()) << "the offscreen screen is expected to be smaller than 1280 x 750";
    for (int showing = 1; showing <= 2; ++showing) {
        signin->show();
        // The warning is delivered through the event loop after show(), so events are processed
        // before counting. Each showing must add exactly one warning.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.texts().count(expected), showing);
        signin->hide();
    }
    // Hidden again before the warning was due: no warning for a form nobody saw.
    signin->show();
    // The form is hidden before the deferred warning runs, so the count stays at 2.
    signin->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.texts().count(expected), 2);
}

TEST_F(SigninTest, RegistrationStoresTheParticipantAndSetsTheContextBeforeTheHub) {
    // before is the regs row count at the start; every later count is measured against it.
    const int before = regsRows();
    signin->show();
    // NewUserB switches to the code step: the sign-in buttons and box are hidden, and the code
    // boxes appear with "0000" and "XXX" preset.
    signin->NewUserB->click();
    EXPECT_FALSE(signin->NewUserB->isVisible());
    EXPECT_FALSE(signin->ContinueB->isVisible());
    EXPECT_FALSE(signin->GroupBox1->isVisible());
    for (QWidget *w : std::initializer_list<QWidget *>{signin->RegCodeL, signin->Code1E, signin->Code2E,
                                                       signin->SiteE, signin->PROGt, signin->RegContinueB})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(signin->Code1E->text(), "0000");
    EXPECT_EQ(signin->SiteE->text(), "XXX");
    signin->Code1E->setText("1234");
    signin->Code2E->setText("5678");
    // The site is typed in lower case; the context checked later holds "ABC".
    signin->SiteE->setText("abc");
    signin->PROGt->setText("150");
    // RegContinueB checks the code and moves on to the user-name step: the box gets the new
    // caption and a height of 250, and the repeat-password box and OkayB appear.
    signin->RegContinueB->click();
    EXPECT_EQ(signin->GroupBox1->title(), "Choose a username and password");
    EXPECT_EQ(signin->GroupBox1->height(), 250);
    EXPECT_TRUE(signin->Password2E->isVisible());
    EXPECT_EQ(signin->Password2L->text(), "Re-type password");
    EXPECT_TRUE(signin->OkayB->isVisible());
    EXPECT_FALSE(signin->UpdateB->isVisible());

    // Passwords that differ only in case are refused in the caption; nothing is stored and the hub
    // stays hidden.
    signin->UsernameE->setText("Maja");
    signin->PasswordE->setText("lingon");
    signin->Password2E->setText("Lingon");
    signin->OkayB->click();
    EXPECT_EQ(signin->GroupBox1->title(), "Password is invalid or did not match please type agian");
    EXPECT_EQ(regsRows(), before);
    EXPECT_FALSE(hub->isVisible());

    signin->PasswordE->clear(); // an empty password is no password
    signin->Password2E->clear();
    // The caption is cleared first, so the check below shows that the refusal set it again.
    signin->GroupBox1->setTitle("");
    signin->OkayB->click();
    EXPECT_EQ(signin->GroupBox1->title(), "Password is invalid or did not match please type agian");
    EXPECT_EQ(regsRows(), before);

    signin->PasswordE->setText("lingon");
    signin->Password2E->setText("lingon");
    // Matching passwords store one row, hide the form and show the hub.
    signin->OkayB->click();
    ASSERT_TRUE(hub->isVisible());
    EXPECT_FALSE(signin->isVisible());
    EXPECT_EQ(regsRows(), before + 1);
    // The context order is sid, sida, programme, userwhere. The hub receives it when shown, and
    // the form's hidden fields hold the same values.
    const QStringList context{"12345678", "ABC", "150", "0"};
    EXPECT_EQ(hub->contextWhenShown, context);
    EXPECT_EQ((QStringList{signin->sidhold->text(), signin->sidahold->text(), signin->PROGt->text(),
                           signin->userwhere->text()}),
              context);
    // An ordinary participant never opens the developer form.
    EXPECT_FALSE(developer->isVisible());
    // Nothing of the password is left in the form.
    EXPECT_TRUE(signin->PasswordE->text().isEmpty());
    EXPECT_TRUE(signin->Password2E->text().isEmpty());

    // The same participant can sign in from now on.
    EXPECT_TRUE(signInViaForm("Maja", "lingon"));

    // Refusals, told in the box caption; nothing stored.
    struct Case {
        // c1 and c2 are the code boxes; caption is the box title the refusal must leave.
        const char *c1, *c2, *site, *user, *caption;
    };
    const Case refusals[] = {
        {"1234", "5678", "ABC", "Other", "The code you used is already in use press cancel and try again"},
        {"1234", "5678", "ABD", "Maja", "Username in use please choose another"},
    };
    // A taken code and a taken name are both refused through the box caption, and the row count
    // stays at one more than at the start.
    for (const auto &c : refusals) {
        EXPECT_FALSE(registerViaForm(c.c1, c.c2, c.site, "150", c.user, "pw")) << c.user;
        EXPECT_EQ(signin->GroupBox1->title(), c.caption) << c.user;
        EXPECT_EQ(regsRows(), before + 1) << c.user;
    }
    // The same number with other letters, and a name differing only in case, are new participants.
    EXPECT_TRUE(registerViaForm("1234", "5678", "ABD", "150", "maja", "pw"));
    // The same number with other letters, and a name that differs only in case, are each stored as
    // a new participant.
    EXPECT_EQ(regsRows(), before + 2);
    EXPECT_EQ(signin->sidahold->text(), "ABD");
}

TEST_F(SigninTest, BadCodeBoxesAreAnsweredWithAMessageAndNothingIsStored) {
    // Code refusals come as message dialogs, not captions, and never lead on to the user-name
    // step.
    const int before = regsRows();
    struct Case {
        const char *c1, *c2, *site, *program, *message;
    };
    const Case cases[] = {
        {"1234", "5678", "ABC", "99", "The last code in the last box is not  - Try again"},
        {"1234", "5678", "ABC", "x150", "The last code in the last box is not  - Try again"},
        {"12a4", "5678", "ABC", "150",
         "Each of the two code boxes takes exactly four digits (0-9) - Try again"},
        {"1", "12345", "ABC", "150",
         "Each of the two code boxes takes exactly four digits (0-9) - Try again"},
        {"1234", "5678", "A-C", "150", "The site box takes exactly three letters A-Z - Try again"},
    };
    for (const auto &c : cases) {
        // Dialogs are cleared for each case, so the contains check sees only this case's messages.
        dialogs.clear();
        EXPECT_FALSE(registerViaForm(c.c1, c.c2, c.site, c.program, "Nils", "pw")) << c.c1 << c.program;
        EXPECT_TRUE(dialogs.texts().contains(c.message))
            << c.c1 << c.program << ": " << dialogs.texts().join(" | ").toStdString();
        EXPECT_FALSE(signin->Password2E->isVisible()) << "no user name asked for a refused code";
        EXPECT_EQ(regsRows(), before);
    }
    // The site-letters refusal is shown with only an OK button.
    const auto refusal = std::find_if(dialogs.log().begin(), dialogs.log().end(),
                                      [](const ui::Request &r) { return r.text.startsWith("The site box"); });
    ASSERT_NE(refusal, dialogs.log().end());
    EXPECT_EQ(refusal->buttons, QMessageBox::Ok);

    // A code box spoiled after "Continue with registration" is caught at "Okay".
    signin->show();
    // NewUserBClick is called directly, and the slot does the same as a click.
    signin->NewUserBClick();
    signin->Code1E->setText("1234");
    signin->Code2E->setText("5678");
    signin->SiteE->setText("ABC");
    signin->PROGt->setText("150");
    signin->RegContinueB->click();
    ASSERT_TRUE(signin->OkayB->isVisible());
    // The second code box is spoiled after the code step was passed. OkayB checks the code again
    // and refuses it with the code-box message.
    signin->Code2E->setText("56x8");
    signin->UsernameE->setText("Nils");
    signin->PasswordE->setText("pw");
    signin->Password2E->setText("pw");
    dialogs.clear();
    signin->OkayB->click();
    EXPECT_TRUE(
        dialogs.texts().contains("Each of the two code boxes takes exactly four digits (0-9) - Try again"));
    EXPECT_FALSE(hub->isVisible());
    EXPECT_EQ(regsRows(), before);
}

// Registering with programme 3080 asks for a cohort and then a place. Queued answers are consumed
// in the order the dialogs ask.
TEST_F(SigninTest, GroupAssignmentAsksCohortAndPlace) {
    struct Case {
        const char *code2;
        std::vector<ui::Answer> answers;
        int program;
        int refusals; // answers outside the table, each told and asked again
    };
    using ui::Answer;
    // Cancelling either question keeps programme 3080. Both answers are checked together: for
    // 0005, cohort 201 with place 1 is refused, the refusal is confirmed, and 1 with 3 then gives
    // 3063. For 0006, place 0 and the non-numeric "x" are each refused, and " 1 " with " 1 " is
    // trimmed to give 3062.
    const Case cases[] = {
        {"0001", {Answer::withText("1"), Answer::withText("3")}, 3063, 0},
        {"0002", {Answer::withText("1"), Answer::withText("1")}, 3062, 0},
        {"0003", {Answer::cancel()}, 3080, 0},
        {"0004", {Answer::withText("1"), Answer::cancel()}, 3080, 0},
        // Each refusal is a message (answered OK) before the questions come again.
        {"0005",
         {Answer::withText("201"), Answer::withText("1"), Answer::ok(), Answer::withText("1"),
          Answer::withText("3")},
         3063,
         1},
        {"0006",
         {Answer::withText("1"), Answer::withText("0"), Answer::ok(), Answer::withText("x"),
          Answer::withText("2"), Answer::ok(), Answer::withText(" 1 "), Answer::withText(" 1 ")},
         3062,
         2},
    };
    auto regs = openTable("regs");
    for (const auto &c : cases) {
        dialogs.clear();
        for (const auto &a : c.answers)
            dialogs.push(a);
        // Each case uses a different second box and user name, so no code or name collides with an
        // earlier case.
        ASSERT_TRUE(registerViaForm("3080", c.code2, "GRP", "3080", QString("g") + c.code2, "pw")) << c.code2;
        EXPECT_EQ(signin->PROGt->text(), QString::number(c.program)) << c.code2;
        const QStringList asked = dialogs.texts();
        // The cohort question is asked once, plus once more after each refusal.
        EXPECT_EQ(countStartingWith(asked, "Cohort(1..200): "), c.refusals + 1) << c.code2;
        EXPECT_EQ(countStartingWith(asked, "The cohort must be"), c.refusals) << c.code2;
        // regs is refreshed because the form wrote the row through its own dataset.
        ASSERT_TRUE(regs->refresh());
        ASSERT_TRUE(regs->locate("username", QString("g") + c.code2));
        EXPECT_EQ(regs->fieldByName("progt").asInteger(), c.program) << c.code2;
    }
    // The title of the first dialog asked is checked as well.
    EXPECT_EQ(dialogs.log().front().title, "Please enter participant details below");
}

TEST_F(SigninTest, ReturningUserAndExperimenterMode) {
    // The password holds non-ASCII letters, so sign-in must compare it exactly.
    ASSERT_TRUE(registerViaForm("4000", "0001", "RET", "152", "Pia", "blåbär"));
    // Wrong, wrongly cased or unknown: refused in the caption, nobody signed in.
    for (auto [user, password] :
         {std::pair{"Pia", "Blåbär"}, {"pia", "blåbär"}, {"Pia", "????"}, {"????", "????"}}) {
        // The hint text entered as a user name or password is refused like any wrong credential.
        EXPECT_FALSE(signInViaForm(user, password)) << user;
        EXPECT_EQ(
            signin->GroupBox1->title(),
            "The username and/or password do not match our information. Please try again, also make sure to "
            "use case sensitive answers.");
    }
    // Enter in the password box signs in like "Continue".
    signin->show();
    signin->UsernameE->setText("Pia");
    signin->PasswordE->setText("blåbär");
    // Emitting returnPressed on the password box runs the same path as ContinueB.
    Q_EMIT signin->PasswordE->returnPressed();
    ASSERT_TRUE(hub->isVisible());
    EXPECT_EQ(hub->contextWhenShown, (QStringList{"40000001", "RET", "152", "0"}));
    EXPECT_FALSE(developer->isVisible());

    // The experimenter account opens the developer form, minimised.
    ASSERT_TRUE(signInViaForm("kelpo", "tovlim"));
    EXPECT_TRUE(developer->isVisible());
    EXPECT_TRUE(developer->isMinimized());
    EXPECT_EQ(hub->contextWhenShown, (QStringList{"1", "EXP", "9", "0"}));
    // The experimenter leaves (the hub hands back to the sign-in form): the mode ends,
    // and the next participant signed in does not inherit it.
    hub->hide();
    signin->show();
    EXPECT_FALSE(developer->isVisible());
    ASSERT_TRUE(signInViaForm("kelpo", "tovlim"));
    ASSERT_TRUE(developer->isVisible());
    // A participant signing in after the experimenter does not inherit the mode.
    ASSERT_TRUE(signInViaForm("Pia", "blåbär"));
    EXPECT_FALSE(developer->isVisible());
}

TEST_F(SigninTest, ExitMarksOneStudyOrderCodeOfTheSignedInParticipantPerExit) {
    // This registration starts the row's study order as 3003, 3000.
    ASSERT_TRUE(registerViaForm("5000", "0001", "ORD", "1000000", "Ola", "pw"));
    const qint64 row = signin->signedInRowId();
    // Registration also signs the participant in, so the row id is already known.
    ASSERT_NE(row, 0);
    auto studyOrder = [&] {
        auto regs = openTable("regs");
        EXPECT_TRUE(regs->gotoRowId(row));
        QList<qint64> codes;
        for (int n = 1; n <= 5; ++n)
            codes << regs->fieldByName(QString("studyord%1").arg(n)).asInteger();
        return codes;
    };
    ASSERT_EQ(studyOrder(), (QList<qint64>{3003, 3000, 0, 0, 0}));

    // A fresh start with nobody signed in marks nothing, though "regs" stands on Ola's row.
    restartSignin();
    // regs is put on Ola's row, but an exit with nobody signed in must still mark nothing. Marking
    // follows the signed-in row id, not the dataset's position.
    DBform->ABSTable7->gotoRowId(row);
    signin->show();
    signin->ExitB->click();
    EXPECT_FALSE(signin->isVisible());
    EXPECT_EQ(studyOrder(), (QList<qint64>{3003, 3000, 0, 0, 0}));

    // Each exit marks one code, and the third exit finds nothing left to mark.
    const QList<qint64> expected[] = {
        {1003003, 3000, 0, 0, 0},
        {1003003, 1003000, 0, 0, 0},
        {1003003, 1003000, 0, 0, 0},
    };
    for (const auto &e : expected) {
        restartSignin();
        ASSERT_TRUE(signInViaForm("Ola", "pw"));
        // The sign-in form comes back after the hub is hidden, and its ExitB does the marking.
        hub->hide(); // the hub closes and hands back to the sign-in form
        signin->show();
        signin->ExitB->click();
        EXPECT_EQ(studyOrder(), e);
    }
    // The reserved rows were never touched.
    auto regs = openTable("regs");
    // The experimenter's reserved row keeps studyord1 at 0 through all of this.
    ASSERT_TRUE(regs->locate("username", "kelpo"));
    EXPECT_EQ(regs->fieldByName("studyord1").asInteger(), 0);
}

namespace {
// Sends one key press per character, with key code 0 and the character as the event text, so the
// line edit inserts it as if typed.
void typeInto(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// The window is activated and focus parked on ContinueB first, so that the line edit then receives
// a real focus-in event with the given reason. processEvents delivers it.
void focusBox(TSignin *form, QLineEdit *e, Qt::FocusReason reason) {
    QApplication::setActiveWindow(form);
    form->activateWindow();
    form->ContinueB->setFocus(Qt::OtherFocusReason); // focus comes from elsewhere
    e->setFocus(reason);
    QCoreApplication::processEvents();
}
} // namespace

TEST_F(SigninTest, HintBoxesAreReplacedByTypingAndNeverTakenAsCredentials) {
    // Focus by mouse or by tab must select the whole hint, so that typing replaces it.
    signin->show();
    for (QLineEdit *e : {signin->UsernameE, signin->PasswordE}) {
        for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
            signin->hide();
            signin->show(); // the hints again
            ASSERT_EQ(e->text(), "????");
            focusBox(signin, e, reason);
            EXPECT_EQ(e->selectedText(), "????") << e->objectName().toStdString() << reason;
            typeInto(e, "demo");
            EXPECT_EQ(e->text(), "demo") << e->objectName().toStdString() << reason;
        }
        // A cursor put inside the hint (no selection): typing still replaces it.
        signin->hide();
        signin->show();
        focusBox(signin, e, Qt::MouseFocusReason);
        // With no selection and the cursor at the end of the hint, the first key still replaces
        // the hint as a whole.
        e->deselect();
        e->setCursorPosition(4);
        typeInto(e, "de");
        EXPECT_EQ(e->text(), "de") << e->objectName().toStdString();
        typeInto(e, "????");
        EXPECT_EQ(e->text(), "de????") << "typed on purpose, kept as typed";
    }

    // Registration never stores the hint as a user name or password.
    const int before = regsRows();
    // Each case names the caption that must explain the refusal; a hint user name gets its own
    // message.
    struct Case {
        const char *user, *password, *caption;
    };
    const Case cases[] = {
        {"????", "????", "Password is invalid or did not match please type agian"},
        {"????", "pw", "Please choose a username of 1 to 20 characters (not \"????\")"},
        {"Ulla", "????", "Password is invalid or did not match please type agian"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(registerViaForm("7000", "0001", "HNT", "150", c.user, c.password)) << c.user;
        EXPECT_EQ(signin->GroupBox1->title(), c.caption) << c.user << "/" << c.password;
        EXPECT_EQ(regsRows(), before);
    }
    auto regs = openTable("regs");
    EXPECT_FALSE(regs->locate("username", "????"));
    // The core function refuses the hint as a password on its own, with BadPassword. The braces
    // give code (7000, 2, HNT, programme 150), user, password and version.
    EXPECT_EQ(signin::registerParticipant(*regs, {{7000, 2, "HNT", 150}, "Ulla", "????", 15.56}),
              signin::RegisterResult::BadPassword);
    // signIn refuses the hint pair even at the core level.
    EXPECT_FALSE(signin::signIn(*regs, "????", "????"));
}

// Every caption of the box is read whole: it wraps inside the box and the box's
// controls start below it, at the smallest supported screen size and above.
TEST_F(SigninTest, EveryCaptionWrapsInsideItsBoxAndIsShownWhole) {
    // The longest caption, which must wrap over several lines.
    const QString refusal =
        "The username and/or password do not match our information. Please try again, also make sure to "
        "use case sensitive answers.";
    const QString captions[] = {
        refusal,
        "The code you used is already in use press cancel and try again",
        "Password is invalid or did not match please type agian",
        "Username in use please choose another",
        "Choose a username and password",
        "Fyll i ditt användarnamn och välj ett lösenord",
    };
    // Three sizes, each in sign-in mode and in the user-name step, with every caption tried in
    // each.
    for (QSize size : {QSize(1000, 700), QSize(1280, 720), QSize(1900, 1000)}) {
        for (bool registering : {false, true}) {
            signin->resize(size);
            signin->show();
            if (registering) {
                signin->NewUserB->click();
                signin->Code1E->setText("1234");
                signin->Code2E->setText("5678");
                signin->SiteE->setText("CAP");
                signin->PROGt->setText("150");
                signin->RegContinueB->click();
            }
            for (const QString &caption : captions) {
                signin->GroupBox1->setTitle(caption);
                // Resizing by one pixel and back forces a new layout after the title changes.
                signin->resize(size + QSize(1, 0)); // lay out again
                signin->resize(size);
                QLabel *label = signin->GroupBox1->captionLabel();
                const std::string what = caption.left(30).toStdString();
                EXPECT_EQ(label->text(), caption);
                EXPECT_TRUE(label->wordWrap());
                // A label at least as tall as its height for its width shows every wrapped line.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << what << "every line shown";
                EXPECT_TRUE(QRect(QPoint(0, 0), signin->GroupBox1->size()).contains(label->geometry()))
                    << what;
                // The user-name box must start below the caption, the last control of the mode
                // must end inside the box, and the box must lie inside the form.
                EXPECT_GE(signin->UsernameE->y(), label->geometry().bottom()) << what;
                const QWidget *lastRow =
                    registering ? static_cast<QWidget *>(signin->OkayB) : signin->PasswordE;
                EXPECT_LE(lastRow->geometry().bottom(), signin->GroupBox1->height()) << what;
                EXPECT_TRUE(signin->rect().contains(signin->GroupBox1->geometry())) << what;
            }
            signin->hide();
        }
    }
    // The refusal itself, as a participant meets it.
    signin->show();
    signin->UsernameE->setText("nobody");
    signin->PasswordE->setText("nothing");
    signin->ContinueB->click();
    EXPECT_EQ(signin->GroupBox1->title(), refusal);
    QLabel *label = signin->GroupBox1->captionLabel();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // Taller than two font lines means the refusal really wraps.
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "wrapped over several lines";
}

TEST_F(SigninTest, RegistrationGoesBackToSigningInAndItsBoxesAreLabelled) {
    signin->show();
    signin->NewUserB->click();
    // Each code-step label must be visible, carry its text, and be wide enough to show that text
    // unclipped.
    const std::pair<QLabel *, const char *> labels[] = {
        {signin->CodeL, "Participant code"}, {signin->SiteL, "Site letters"}, {signin->ProgL, "Programme"}};
    for (const auto &[label, text] : labels) {
        EXPECT_TRUE(label->isVisible()) << text;
        EXPECT_EQ(label->text(), text);
        EXPECT_GE(label->width(), label->sizeHint().width()) << text << " fits";
    }
    EXPECT_LT(signin->CodeL->geometry().bottom(), signin->Code1E->y());
    EXPECT_EQ(signin->RegCodeL->text(), "Enter registration code");

    // Back from the code step, and back from the user-name step.
    for (bool fromSecondStep : {false, true}) {
        // On the second pass the form is taken to the user-name step, with a name typed, before
        // Back is pressed.
        if (fromSecondStep) {
            signin->NewUserB->click();
            signin->Code1E->setText("1234");
            signin->Code2E->setText("5678");
            signin->SiteE->setText("BCK");
            signin->PROGt->setText("150");
            signin->RegContinueB->click();
            ASSERT_TRUE(signin->Password2E->isVisible());
            signin->UsernameE->setText("typed");
        }
        ASSERT_TRUE(signin->BackB->isVisible());
        signin->BackB->click();
        // Back returns to the plain sign-in layout, hides every registration control, and resets
        // the caption and the hint.
        for (QWidget *w :
             std::initializer_list<QWidget *>{signin->NewUserB, signin->ContinueB, signin->ExitB,
                                              signin->GroupBox1, signin->UsernameE, signin->PasswordE})
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        for (QWidget *w : std::initializer_list<QWidget *>{signin->RegCodeL, signin->CodeL, signin->Code1E,
                                                           signin->PROGt, signin->RegContinueB, signin->BackB,
                                                           signin->Password2E, signin->OkayB})
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_EQ(signin->GroupBox1->title(), "Please enter your username and password");
        EXPECT_EQ(signin->UsernameE->text(), "????");
    }
    // And forth again: a registration after going back works.
    EXPECT_TRUE(registerViaForm("1234", "5678", "BCK", "150", "Backer", "pw"));
}

// The experimenter account is the one in vesk.ini, for signing in and for the mode.
TEST_F(SigninTest, AChangedExperimenterAccountIsTheOnlyOne) {
    // Changing both settings replaces the default account for signing in and for the developer
    // mode.
    setSetting(db::kExperimenterUserKey, "lead");
    setSetting(db::kExperimenterPasswordKey, "s3cret-Lab");
    EXPECT_FALSE(signInViaForm("kelpo", "tovlim")) << "the old account opens nothing";
    EXPECT_FALSE(developer->isVisible());
    ASSERT_TRUE(signInViaForm("lead", "s3cret-Lab"));
    EXPECT_TRUE(developer->isVisible());
    EXPECT_EQ(hub->contextWhenShown, (QStringList{"1", "EXP", "9", "0"}));
    // The reserved row follows the account; nobody else can take its name.
    auto regs = openTable("regs");
    // The reserved EXP row's user name follows the setting, so registering that name is refused as
    // taken.
    ASSERT_TRUE(regs->locate("sida", "EXP"));
    EXPECT_EQ(regs->fieldByName("username").asString(), "lead");
    EXPECT_FALSE(registerViaForm("6000", "0001", "NEW", "150", "lead", "other"));
    EXPECT_EQ(signin->GroupBox1->title(), "Username in use please choose another");
    // The settings user name with a password other than its own is refused.
    EXPECT_FALSE(signInViaForm("lead", "tovlim"));
    // Back to the standard account.
    setSetting(db::kExperimenterUserKey, "kelpo");
    setSetting(db::kExperimenterPasswordKey, "tovlim");
    EXPECT_TRUE(signInViaForm("kelpo", "tovlim"));
    EXPECT_FALSE(signInViaForm("lead", "s3cret-Lab"));
}

// The warning is counted by its opening words; only an experimenter sign-in on the standard
// secrets raises it.
TEST_F(SigninTest, TheExperimenterAloneIsWarnedAboutStandardSecrets) {
    ASSERT_TRUE(registerViaForm("6100", "0001", "WRN", "150", "Pat", "pw"));
    const auto warnings = [&] {
        return countStartingWith(dialogs.texts(), "This study runs on the built-in standard secrets");
    };
    EXPECT_EQ(warnings(), 0);
    ASSERT_TRUE(signInViaForm("Pat", "pw"));
    EXPECT_EQ(warnings(), 0);
    ASSERT_TRUE(signInViaForm("kelpo", "tovlim"));
    EXPECT_EQ(warnings(), 1);
    // A study with its own secrets: no warning.
    for (const StudySecret &s : studySecrets())
        setSetting(QLatin1String(s.key), generateSecret(s.kind));
    // Once every study secret and the experimenter password are replaced, an experimenter sign-in
    // adds no new warning, so the count stays at 1.
    setSetting(db::kExperimenterPasswordKey, "tovlim-own");
    ASSERT_TRUE(signInViaForm("kelpo", "tovlim-own"));
    EXPECT_EQ(warnings(), 1);
}

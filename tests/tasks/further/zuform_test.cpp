// The developer form: developer mode as the sign-in sets it, the SQL pages on the
// study, the function tests, the ODBC connection to the test MariaDB server, and
// the tone captured through SDL's disk audio driver.
#include "analysis/analyzeform.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "support/taskfixture.h"
#include "tasks/further/zuform.h"
#include "tasks/further/zutools.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <SDL.h>
#include <cstdlib>

using namespace vesk;

namespace {

class ZuformTest : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        // The fixture's form is the application's global developer form, and SetUp stops each test
        // at once if it does not exist.
        form = zuform;
        ASSERT_NE(form, nullptr);
    }
    // Signs in through the sign-in form and reports whether the hub appeared. The hub is hidden
    // first so that a visible hub can only come from this click, not from an earlier sign-in.
    bool signInAs(const QString &user, const QString &password) {
        lessons->hide();
        Signin->show();
        Signin->UsernameE->setText(user);
        Signin->PasswordE->setText(password);
        Signin->ContinueB->click();
        return lessons->isVisible();
    }
    // F9 on the analysis form shows its decoded text only in developer mode.
    bool diagnosticKeyWorks() {
        analyzeform->show();
        auto *decoded = analyzeform->findChild<QPlainTextEdit *>(QStringLiteral("decodedmemo"));
        // No memo means the key cannot have had any effect, so this counts as "not working".
        if (!decoded) return false;
        const bool before = decoded->isVisible();
        // The F9 press goes to the form itself, and the result is only whether the memo's
        // visibility flipped.
        QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QCoreApplication::sendEvent(analyzeform, &f9);
        const bool changed = decoded->isVisible() != before;
        // The memo and the form are put back as they were, so every call starts from the same
        // state and repeated calls give comparable answers.
        decoded->setVisible(before);
        analyzeform->hide();
        return changed;
    }
    // Collects the text of every row of one QueryGrid column; each cell of a filled grid is
    // expected to hold an item.
    QStringList gridColumn(int column) const {
        QStringList out;
        for (int r = 0; r < form->QueryGrid->rowCount(); ++r)
            out << form->QueryGrid->item(r, column)->text();
        return out;
    }
    Tzuform *form = nullptr;
};

TEST_F(ZuformTest, DeveloperModeFollowsTheExperimenterSignIn) {
    // "kelpo" is the sign-in that turns developer mode on; it also shows the developer form
    // minimized.
    ASSERT_TRUE(signInAs(QStringLiteral("kelpo"), QStringLiteral("tovlim")));
    EXPECT_TRUE(session().developer);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(diagnosticKeyWorks());
    // Closing the developer window leaves the mode as the sign-in set it.
    form->hide();
    EXPECT_TRUE(session().developer);
    EXPECT_TRUE(diagnosticKeyWorks());

    // Signing out (the hub hands back to the sign-in form) ends the mode.
    lessons->hide();
    Signin->show();
    // Showing the sign-in form on its own is enough to clear the mode and hide the developer form.
    EXPECT_FALSE(session().developer);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(diagnosticKeyWorks());

    ASSERT_TRUE(signInAs(QStringLiteral("kelpo"), QStringLiteral("tovlim")));
    EXPECT_TRUE(session().developer);
    // Signing in as another user straight after a developer sign-in clears the mode without a
    // sign-out in between.
    ASSERT_TRUE(signInAs(QStringLiteral("test"), QStringLiteral("test"))); // anyone else
    EXPECT_FALSE(session().developer);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(diagnosticKeyWorks());
    // Showing the developer form does not switch the mode on.
    form->show();
    EXPECT_FALSE(session().developer);
    EXPECT_FALSE(diagnosticKeyWorks());
}

TEST_F(ZuformTest, SqlPagesOnTheStudy) {
    // InitBtn fills the table list from the study, with the catalogue entry "Dictionary" always
    // last.
    form->InitBtn->click();
    QStringList tables;
    for (int i = 0; i < form->TableList->count(); ++i)
        tables << form->TableList->item(i)->text();
    EXPECT_TRUE(tables.contains("regs"));
    EXPECT_TRUE(tables.contains("EXP"));
    EXPECT_EQ(tables.last(), "Dictionary");

    // A read-only query shows its rows.
    form->SQLMemo->setPlainText(QStringLiteral("SELECT username FROM regs ORDER BY rowid"));
    form->OpenBtn->click();
    EXPECT_TRUE(dialogs.log().empty()) << dialogs.texts().join('\n').toStdString();
    // Ordered by rowid, the two users of the test study come back in insertion order.
    EXPECT_EQ(gridColumn(0), (QStringList{"kelpo", "test"}));
    // "Open" refuses a statement that writes.
    form->SQLMemo->setPlainText(QStringLiteral("DELETE FROM regs"));
    form->OpenBtn->click();
    EXPECT_EQ(dialogs.texts().last(),
              "Open runs queries only; use Exec SQL for a statement that changes data.");
    // Both rows are still there, so the refused DELETE never reached the database.
    EXPECT_EQ(openTable("regs")->recordCount(), 2);

    // Exec creates a table, which the list then shows and the grid opens.
    form->SQLMemo->setPlainText(QStringLiteral(
        "CREATE TABLE scratch (a INTEGER, b TEXT); INSERT INTO scratch VALUES (1, 'x'), (2, 'y');"));
    // Exec runs both statements of the script, so scratch holds the two rows the grid counts
    // below.
    form->ExecSQLBtn->click();
    EXPECT_TRUE(db.tableExists("scratch"));
    // The list is filled again because it does not pick up the new table by itself.
    form->InitBtn->click();
    const auto items = form->TableList->findItems(QStringLiteral("scratch"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    form->TableList->setCurrentItem(items.first());
    // After the item is chosen, the click handler is called directly; it names the table in
    // SelectedTableL and opens it in DBGrid1.
    form->TableListClick();
    EXPECT_EQ(form->SelectedTableL->text(), "scratch");
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), 2);

    // Drop asks first; "No" keeps the table, "Yes" drops it.
    dialogs.push(ui::Answer::no());
    form->DropTableBtn->click();
    EXPECT_TRUE(db.tableExists("scratch"));
    dialogs.push(ui::Answer::yes());
    form->DropTableBtn->click();
    EXPECT_TRUE(dialogs.texts().last().contains("Drop the table scratch"));
    EXPECT_FALSE(db.tableExists("scratch"));
    EXPECT_TRUE(form->TableList->findItems(QStringLiteral("scratch"), Qt::MatchExactly).isEmpty());

    // A bad statement is shown, once.
    dialogs.clear();
    form->SQLMemo->setPlainText(QStringLiteral("SELEC nothing"));
    form->ExecSQLBtn->click();
    // A failed statement raises exactly one dialog, so no second error report follows the first.
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.texts().first().contains("syntax error"));

    // The catalogue shows the study's tables, read-only.
    form->TableList->setCurrentItem(form->TableList->item(form->TableList->count() - 1));
    form->TableListClick();
    EXPECT_TRUE(gridColumn(1).contains("regs"));
}

TEST_F(ZuformTest, LiveResultOpensTheTableForEditing) {
    // With LiveCheck on, a query of the form SELECT * FROM table opens that table in the editable
    // DBGrid1 and hides QueryGrid. Lower case and a trailing semicolon are still accepted.
    form->SQLMemo->setPlainText(QStringLiteral("select * from regs;"));
    form->LiveCheck->setChecked(true);
    form->OpenBtn->click();
    EXPECT_EQ(form->SelectedTableL->text(), "regs");
    EXPECT_FALSE(form->DBGrid1->isHidden());
    EXPECT_TRUE(form->QueryGrid->isHidden());
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), 2);
    // A column list cannot be opened live, so the same button refuses it with a message.
    form->SQLMemo->setPlainText(QStringLiteral("SELECT username FROM regs"));
    form->OpenBtn->click();
    EXPECT_EQ(dialogs.texts().last(), "A live result needs a query of the form SELECT * FROM table.");
}

TEST_F(ZuformTest, SqlFileRoundTrip) {
    const QString path = home.file(QStringLiteral("q.sql"));
    form->SQLMemo->setPlainText(QStringLiteral("SELECT 1;\nSELECT 2;"));
    // Each file dialog is answered with the same path, so the save and the load meet on one file,
    // and the file's text comes back with its newline intact.
    dialogs.push(ui::Answer::withText(path));
    form->SaveSqlBtn->click();
    EXPECT_EQ(dialogs.log().back().filter, "sql files (*.sql)");
    form->SQLMemo->clear();
    dialogs.push(ui::Answer::withText(path));
    form->GetSqlBtn->click();
    EXPECT_EQ(form->SQLMemo->toPlainText(), "SELECT 1;\nSELECT 2;");
}

TEST_F(ZuformTest, SettingsPage) {
    struct Case {
        int item, programme;
    };
    // Each ProgramRadio item sets the session programme and the sign-in form's PROGt field to the
    // same number. The mapping is not the item index from item 3 on: 3 gives 9, 4 gives 5 and 5
    // gives 140.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 9}, Case{4, 5}, Case{5, 140}}) {
        form->ProgramRadio->setItemIndex(c.item);
        form->ProgramRadioClick();
        EXPECT_EQ(session().programme, c.programme);
        EXPECT_EQ(Signin->PROGt->text(), QString::number(c.programme));
    }
    form->ConvertNumBtn->click();
    form->ConvertStrBtn->click();
    // The conversion buttons fill their edits from the two conversion functions, and the string
    // produced for 1626 converts back to 1626.
    EXPECT_EQ(form->ConvertNumEdit->text(), QString::number(sidaconvertonum(QStringLiteral("VOZ"))));
    EXPECT_EQ(form->ConvertStrEdit->text(), sidaconvertostr(1626));
    EXPECT_EQ(sidaconvertonum(form->ConvertStrEdit->text()), 1626);
    form->AnsBtn->click();
    // AnsBtn leaves its file filter in OpenDialogFilter, where it can be checked without a real
    // dialog.
    EXPECT_EQ(form->OpenDialogFilter, "ANS file (*.cgm *.CGM)");
}

TEST(ZuTools, NonZeroMeanTest) {
    struct Case {
        const char *answer;
        const char *mean;
        const char *error;
    };
    // Worked cases: "2,4,6,8" gives (2+4+6)/3 = 4; "0,3,6" gives (3+6)/2 = 4.5; "5" keeps only 5,
    // since the two missing numbers are zeros and are left out; an empty answer gives 0.
    const Case cases[] = {
        {"2,4,6,8", "4", ""}, // the first three only
        {"0,3,6", "4.5", ""}, // zeros are left out
        {"5", "5", ""},       // missing numbers count as 0
        {"", "0", ""},
        {"1.5,2.5", "2", ""},
        {"1,x,3", nullptr, "'x' is not a valid floating point value"},
    };
    for (const Case &c : cases) {
        const zu::TestOutput out = zu::nonZeroMeanTest(QString::fromLatin1(c.answer));
        EXPECT_EQ(out.error, QString::fromLatin1(c.error)) << c.answer;
        // A case with no mean is an input error, and only its message is checked.
        if (!c.mean) {
            continue;
        }
        EXPECT_EQ(out.lines.last(), QString::fromLatin1(c.mean)) << c.answer;
        // The separator sits four lines above the mean, between the output and the echoed input.
        EXPECT_EQ(out.lines.at(out.lines.size() - 4),
                  "----------Obtrianed above when You entered below---------");
    }
}

TEST(ZuTools, ListTest) {
    // For "1,2" the output first echoes the numbers, then a separator and the input, then reports
    // the list after each append.
    const zu::TestOutput out = zu::listTest(QStringLiteral("1,2"));
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(out.lines.mid(0, 5),
              (QStringList{"1", "2", "------------ Got above when you entered below -------", "1,2",
                           "------------ Here is your List   -------------------"}));
    EXPECT_EQ(out.lines[5], "List now contains 1 elemnets and its value is : 1");
    EXPECT_EQ(out.lines[6], "List now contains 2 elemnets and its value is : 2");
    EXPECT_EQ(out.lines[8], "The List now contains 2 elements.");
    // Round 0 drops 1 and appends 3.14 (as a 32-bit float); the list keeps two entries.
    EXPECT_EQ(out.lines[10], "List now contains 2 elemnets and its value is : 2");
    EXPECT_EQ(out.lines[11], "List now contains 2 elemnets and its value is : 3.14000010490417");
    EXPECT_EQ(out.lines.last(), "Loop iteration  250");
    // Empty input: nothing to delete, so each round only appends.
    const zu::TestOutput empty = zu::listTest(QString());
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_EQ(empty.lines.last(), "Loop iteration  250");
    EXPECT_TRUE(empty.lines.contains("The List now contains 0 elements."));
    // The empty field between the two commas is not an error; the first field that fails to parse,
    // 'a', is.
    EXPECT_EQ(zu::listTest(QStringLiteral("1,,a")).error, "'a' is not a valid floating point value");
}

TEST_F(ZuformTest, TestFunctionsThroughTheInputBox) {
    // Item 0 of TestRadio runs the non-zero mean test on the input box's answer: "3,0,9" leaves 3
    // and 9, so the memo's last line is 6.
    dialogs.push(ui::Answer::withText(QStringLiteral("3,0,9")));
    form->TestRadio->setItemIndex(0);
    form->TestRadioClick();
    ASSERT_FALSE(dialogs.log().empty());
    EXPECT_EQ(dialogs.log().back().title, "Test the non-zero mean function");
    EXPECT_EQ(dialogs.log().back().text, "Enter number 1 to N seperated by commas:");
    EXPECT_EQ(form->TestMemo->toPlainText().split('\n').last(), "6");
    dialogs.push(ui::Answer::withText(QStringLiteral("oops")));
    // The same item is clicked again with a new queued answer, and an unparsable answer gives one
    // error dialog instead of output.
    form->TestRadioClick();
    EXPECT_EQ(dialogs.texts().last(), "'oops' is not a valid floating point value");
}

TEST(ZuTools, ConnectionStringQuotesEveryValue) {
    zu::OdbcSettings s;
    s.driver = QStringLiteral("MariaDB Unicode");
    s.server = QStringLiteral("db;DRIVER=evil");
    s.port = 3307;
    s.user = QStringLiteral("u}x");
    s.password = QStringLiteral("p;w}");
    s.database = QStringLiteral("tests");
    // Every value except the numeric port is wrapped in braces, and a closing brace inside a value
    // is doubled. So "u}x" becomes {u}}x}, and the semicolon in the server name stays inside its
    // braces instead of starting a new key.
    EXPECT_EQ(zu::connectionString(s),
              "DRIVER={MariaDB Unicode};SERVER={db;DRIVER=evil};PORT=3307;DATABASE={tests};"
              "UID={u}}x};PWD={p;w}}};");
}

// The test MariaDB server that scripts/test-services starts on 127.0.0.1.
QMap<QString, QString> mariadbEnv() {
    QMap<QString, QString> env;
    // The server's settings live in an "env" file in the directory named by VESK_MARIADB_DIR, or
    // in a fixed default directory when that variable is unset.
    const QByteArray dir =
        qgetenv("VESK_MARIADB_DIR").isEmpty() ? "/tmp/vesk-mariadb" : qgetenv("VESK_MARIADB_DIR");
    QFile f(QString::fromLocal8Bit(dir) + QStringLiteral("/env"));
    // When the file cannot be opened, the map is empty and the ODBC test skips.
    if (!f.open(QIODevice::ReadOnly)) return env;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // A line is split at its first '=', so a value may itself contain '='. Lines with no '=',
        // or with nothing before it, are dropped.
        if (eq > 0) env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return env;
}

TEST_F(ZuformTest, OdbcConnectionToTheTestServer) {
    const auto env = mariadbEnv();
    if (env.isEmpty()) GTEST_SKIP() << "no test MariaDB server (scripts/test-services starts it as root)";
    QFile pw(env.value("passwordfile"));
    ASSERT_TRUE(pw.open(QIODevice::ReadOnly));
    // trimmed() drops the file's trailing newline, which would otherwise become part of the
    // password.
    const QString password = QString::fromUtf8(pw.readAll()).trimmed();
    // The connection settings come from the env file, except the server, which is always the
    // loopback address.
    setSetting(QStringLiteral("odbc/driver"), env.value("driver"));
    setSetting(QStringLiteral("odbc/server"), QStringLiteral("127.0.0.1"));
    setSetting(QStringLiteral("odbc/port"), env.value("port").toInt());
    setSetting(QStringLiteral("odbc/user"), env.value("user"));
    setSetting(QStringLiteral("odbc/password"), password);
    form->MysqlBtn->click();
    // A successful connection reports exactly one dialog, whose text must be "17".
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.texts().first(), "17");

    // A wrong password is refused by the server, and the message does not show it.
    setSetting(QStringLiteral("odbc/password"), QStringLiteral("not-it-") + password);
    form->MysqlBtn->click();
    ASSERT_EQ(dialogs.log().size(), 2u);
    // The second click adds exactly one dialog, which must differ from the success text.
    EXPECT_NE(dialogs.texts().last(), "17");
    EXPECT_FALSE(dialogs.texts().last().contains(password));
}

TEST_F(ZuformTest, WebPageOpensInTheSystemBrowser) {
    std::vector<QUrl> opened;
    // The static openUrl hook is swapped for a recorder, so no browser is started. It is restored
    // before the assertions, because a failing ASSERT returns early and would otherwise leave the
    // recorder in place for later tests.
    const auto previous = Tzuform::openUrl;
    Tzuform::openUrl = [&opened](const QUrl &url) {
        opened.push_back(url);
        return true;
    };
    setSetting(QStringLiteral("web/server"), QStringLiteral("study.example.net"));
    form->RefreshBtn->click(); // nothing to reopen yet
    EXPECT_TRUE(opened.empty());
    form->ConnectServerBtn->click();
    form->RefreshBtn->click();
    Tzuform::openUrl = previous;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "https://study.example.net/veskweb/index.php");
    EXPECT_EQ(opened[1], opened[0]);
    form->VeskInfoBtn->click(); // changes nothing
    EXPECT_TRUE(dialogs.log().empty());
}

// SDL's disk driver writes what is played into a file: the samples of the tone.
TEST_F(ZuformTest, ToneCapturedThroughTheDiskAudioDriver) {
    const QString out = home.file(QStringLiteral("tone.raw"));
    // SDL picks its audio driver when the audio subsystem starts, so the subsystem is shut down
    // before the environment names the disk driver, its output file and a delay of 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.toLocal8Bit().constData(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    form->show();
    form->FrequencyEdit->setText(QStringLiteral("440"));
    form->PlayBtn->click();
    // Shutting audio down again ends the disk output before the file is read, and clearing the
    // variables returns later tests to the default driver.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    // The tone as the shared routine makes it: 200 ms at 440 Hz, volume 0.4.
    ASSERT_FALSE(Samples.empty());
    // Samples and fmt hold the tone the play routine built. The expected bytes are the raw
    // samples: 0.2 s at fmt's sample rate, per channel.
    const QByteArray want(reinterpret_cast<const char *>(Samples.data()),
                          static_cast<qsizetype>(Samples.size() * sizeof(Samples[0])));
    EXPECT_EQ(static_cast<double>(Samples.size()) / fmt.nChannels, fmt.nSamplesPerSec * 0.2);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    // The driver may write more than the tone, but everything after the tone's bytes must be zero
    // bytes.
    ASSERT_GE(got.size(), want.size());
    EXPECT_TRUE(got.startsWith(want));
    EXPECT_EQ(got.mid(want.size()).count('\0'), got.size() - want.size()) << "silence after the tone";

    dialogs.clear();
    // A frequency that is not a number gives exactly one message and nothing else.
    form->FrequencyEdit->setText(QStringLiteral("high"));
    form->PlayBtn->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"'high' is not a valid frequency"});
}

} // namespace

/*
 * Drives the definition editor TExpdialform against a test study with two definitions, ZETA, which
 * carries a data server password, and ALPHA. EditorTest installs fresh global database, attention
 * and sign-in forms, adds those rows, then builds and shows the editor. Tests press navigator
 * buttons or type into bound boxes, then compare with values read back through a table opened
 * separately. Other tests check the sorted name list, that every edited column is bound under its
 * label, password masking, font dialogs that restyle the attention form's labels, and the
 * participant page that writes only the signed-in participant's row.
 */
#include "data/expdialform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/signin.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/expeditorfields.h"
#include "studyfixture.h"
#include "tasks/attention/posform.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

using namespace vesk;
using vesk::db::DBNavigator;

namespace {

// The global forms the editor talks to, local ones for the test's life.
class EditorForms {
  public:
    TPosform &pos() { return *pos_; }
    TSignin &signin() { return *signin_; }

  private:
    // Each member puts a new instance behind the named global pointer, which the editor reaches
    // through those globals.
    test::GlobalForm<TDBform> db_{DBform, new TDBform()};
    test::GlobalForm<TPosform> pos_{posForm, new TPosform()};
    test::GlobalForm<TSignin> signin_{Signin, new TSignin()};
};

// Appends and posts one EXP row with a name, an isi value and an optional first data server
// password, empty by default.
void addDefinition(db::Dataset &exp, const QString &name, const QString &isi, const QString &password = {}) {
    ASSERT_TRUE(exp.append());
    exp.fieldByName("name").setString(name);
    exp.fieldByName("isi").setString(isi);
    exp.fieldByName("password1").setString(password);
    ASSERT_TRUE(exp.post());
}

// What a user's typing does: new text, then leaving the box.
void type(QLineEdit *box, const QString &text) {
    box->setText(text);
    // setText alone does not emit textEdited, which Qt sends only for user edits, so both signals
    // are raised by hand as real typing would raise them.
    Q_EMIT box->textEdited(text);
    Q_EMIT box->editingFinished();
}

class EditorTest : public test::StudyTest {
  protected:
    void SetUp() override {
        StudyTest::SetUp();
        // The forms come before the editor, which finds them through the globals when it is built.
        forms = std::make_unique<EditorForms>();
        exp = &definitions();
        // ZETA comes first, so the editor opens on it; ALPHA comes second, so the name list has to
        // sort to put it first.
        addDefinition(*exp, "ZETA", "500", "s3cret-one");
        addDefinition(*exp, "ALPHA", "250");
        editor = std::make_unique<TExpdialform>();
        editor->show();
    }
    void TearDown() override {
        // The editor goes before the forms it talks to.
        editor.reset();
        forms.reset();
    }
    void click(DBNavigator::Button b) { editor->DBNavigator1->button(b)->click(); }
    // The stored value, read through a connection of its own.
    QString stored(const QString &name, const QString &column) {
        auto t = openTable("EXP");
        // Returns the marker text <missing> when no row has that name, which tests use to show a
        // row was renamed or deleted.
        if (!t->locate("name", name)) return "<missing>";
        return t->fieldByName(column).asString();
    }

    std::unique_ptr<EditorForms> forms;
    db::Dataset *exp = nullptr;
    std::unique_ptr<TExpdialform> editor;
};

} // namespace

TEST_F(EditorTest, NavigatorPostsCancelsInsertsAndDeletes) {
    ASSERT_TRUE(exp->isOpen());
    ASSERT_TRUE(findDefinition("ZETA"));
    EXPECT_EQ(editor->DBEdit1->text(), "ZETA");
    EXPECT_EQ(editor->editFor("isi")->text(), "500");

    // Edit, type, post: stored.
    click(DBNavigator::Edit);
    type(editor->editFor("isi"), "750");
    // Renaming in DBEdit1 changes the row's key, so after the post the old name ZETA is no longer
    // found.
    type(editor->DBEdit1, "ZETA2");
    click(DBNavigator::Post);
    EXPECT_EQ(stored("ZETA2", "isi"), "750");
    EXPECT_EQ(stored("ZETA", "isi"), "<missing>");

    // Typing then cancelling: nothing stored and the boxes show the row again.
    type(editor->editFor("isi"), "999");
    editor->trialsMemo->setPlainText("1,a,2");
    // Typing alone put the dataset into edit mode, with no Edit click.
    EXPECT_TRUE(exp->isEditing());
    click(DBNavigator::Cancel);
    EXPECT_FALSE(exp->isEditing());
    EXPECT_EQ(editor->editFor("isi")->text(), "750");
    EXPECT_EQ(stored("ZETA2", "isi"), "750");
    // The trial text typed before Cancel was never written, so the column stays empty.
    EXPECT_EQ(stored("ZETA2", "trials"), "");

    // Insert a new definition with its trial list and post it.
    click(DBNavigator::Insert);
    type(editor->DBEdit1, "NEWDEF");
    type(editor->editFor("MinRT"), "120");
    editor->trialsMemo->setPlainText("1,a,2\n2,b,1");
    click(DBNavigator::Post);
    EXPECT_EQ(stored("NEWDEF", "MinRT"), "120");
    EXPECT_EQ(stored("NEWDEF", "trials"), "1,a,2\n2,b,1");
    // Three rows: ZETA2, ALPHA and the new NEWDEF.
    EXPECT_EQ(openTable("EXP")->recordCount(), 3);

    // Delete asks first: refused keeps the row, confirmed removes it.
    ui::ScriptedDialogs dialogs;
    // Each push answers the next dialog; the first answer refuses the delete, the second confirms
    // it.
    dialogs.push(ui::Answer::cancel());
    click(DBNavigator::Delete);
    EXPECT_EQ(openTable("EXP")->recordCount(), 3);
    dialogs.push(ui::Answer::ok());
    click(DBNavigator::Delete);
    EXPECT_EQ(stored("NEWDEF", "MinRT"), "<missing>");
    EXPECT_EQ(openTable("EXP")->recordCount(), 2);
    // One confirmation text for each of the two delete clicks.
    EXPECT_EQ(dialogs.texts().size(), 2);
}

TEST_F(EditorTest, CreatingTheEditorOpensTheDefinitionsExclusively) {
    editor.reset();
    // Closed and made non-exclusive by hand, so the checks below show the constructor itself
    // reopens it exclusively.
    exp->close();
    exp->setExclusive(false);
    editor = std::make_unique<TExpdialform>();
    EXPECT_TRUE(exp->isOpen());
    EXPECT_TRUE(exp->exclusive());
    editor->show();
    editor->hide();
    EXPECT_TRUE(exp->isOpen()); // hiding the editor keeps them open for the tasks
    EXPECT_EQ(editor->DBEdit1->text(), "ZETA");
}

TEST_F(EditorTest, NameListIsSortedAndMovesToTheChosenDefinition) {
    QComboBox *names = editor->DBComboBox1;
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(names->itemText(0), "ALPHA");
    EXPECT_EQ(names->itemText(1), "ZETA");
    // The signal is raised directly, as a user's choice would raise it; index 0 is ALPHA after
    // sorting, though ALPHA was added second.
    Q_EMIT names->activated(0);
    EXPECT_EQ(Definition().name(), "ALPHA");
    EXPECT_EQ(editor->editFor("isi")->text(), "250");
    EXPECT_FALSE(exp->isEditing()); // choosing a name never writes it
    EXPECT_EQ(stored("ZETA", "isi"), "500");
}

TEST_F(EditorTest, SettingsPagesBindEveryEditedColumnUnderItsLabelLine) {
    // Each label block names its boxes from the top, one line each, blank lines between.
    const auto &labels = editor->settingsLabels();
    int li = 0;
    QSet<QString> bound;
    for (const EditorPage &p : editorSettingsPages())
        for (const EditorGroup &g : p.groups) {
            ASSERT_LT(li, labels.size());
            const QStringList lines = labels[li++]->text().split('\n');
            // One line per field with a blank line between, so a group of 3 fields gives 5 lines:
            // label, blank, label, blank, label.
            ASSERT_EQ(lines.size(), 2 * static_cast<int>(g.fields.size()) - 1) << p.title;
            for (size_t i = 0; i < g.fields.size(); ++i) {
                EXPECT_EQ(lines[2 * static_cast<int>(i)], QLatin1String(g.fields[i].label));
                if (i > 0) {
                    EXPECT_EQ(lines[2 * static_cast<int>(i) - 1], "");
                }
                const QString column = QLatin1String(g.fields[i].column);
                EXPECT_GE(exp->fieldIndex(column), 0) << "no such column: " << g.fields[i].column;
                EXPECT_NE(editor->editFor(column), nullptr);
                bound.insert(column);
            }
        }
    // Every label block is used by one group, none left over.
    EXPECT_EQ(li, labels.size());
    EXPECT_EQ(labels.front()->text().section('\n', 0, 2), "Inter stimulus interval (IS):\n\nPrime duration:");

    // Every column has a box somewhere, except those edited nowhere.
    bound += {"name", "trialsL", "trials", "inst", "debrief", "info"};
    const QSet<QString> unedited = {"id",        "help",      "trialchunck", "bidirection",
                                    "newacc",    "cserver2",  "cserver3",    "username2",
                                    "username3", "password2", "password3"};
    for (const QString &c : exp->fieldNames())
        EXPECT_TRUE(bound.contains(c) != unedited.contains(c)) << c.toStdString();
}

TEST_F(EditorTest, DataServerPasswordsAreMaskedAndLeftOutOfTheSetupGrid) {
    ASSERT_TRUE(findDefinition("ZETA"));
    // The password box is masked, while the username box beside it stays plain.
    EXPECT_EQ(editor->editFor("password1")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->editFor("username1")->echoMode(), QLineEdit::Normal);
    auto *model = editor->SetupGrid->datasetModel();
    ASSERT_EQ(model->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c) {
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        for (int r = 0; r < model->rowCount(); ++r)
            EXPECT_NE(model->data(model->index(r, c), Qt::DisplayRole).toString(), "s3cret-one");
    }
    EXPECT_TRUE(headers.contains("name"));
    EXPECT_TRUE(headers.contains("username1"));
    for (const char *secret : {"password1", "password2", "password3"})
        EXPECT_FALSE(headers.contains(secret));
    // Only the three password columns are dropped from the grid.
    EXPECT_EQ(model->columnCount(), exp->fieldCount() - 3);
    // A cell of the first row is read-only in the grid.
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(EditorTest, FontSettingSetsTheAttentionFormsLabels) {
    struct Choice {
        int size, colourCode;
        bool accept;
    };
    Choice next{36, 2, true};
    int asked = 0;
    // The responder stands in for the custom font dialog: it sets the size and colour held in
    // next, then accepts or cancels. It returns the responder it replaced, which is put back at
    // the end.
    ui::Responder previous = ui::setResponder([&](const ui::Request &r) {
        EXPECT_EQ(r.kind, ui::Kind::Custom);
        ++asked;
        auto *dialog = editor->findChild<FontSettingDialog *>();
        // When no font dialog is open, the answer is a cancel, so nothing is set.
        if (!dialog) return ui::Answer::cancel();
        dialog->sizeSpin->setValue(next.size);
        dialog->colourCombo->setCurrentIndex(next.colourCode);
        return next.accept ? ui::Answer::ok() : ui::Answer::cancel();
    });
    TPosform &pos = forms->pos();
    auto colourOf = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    // Kept to show below that the probe choice leaves StarL's colour unchanged.
    const QColor arrowColour = colourOf(pos.StarL);

    // Choice 4 sets size and colour on starl3 but only the size on StarL; colour code 2 is
    // expected to give blue.
    editor->FontSettingRGClick(4); // Probe: the letter probe, and the arrow probe's size
    EXPECT_EQ(pos.starl3->font().pointSize(), 36);
    EXPECT_EQ(colourOf(pos.starl3), QColor(Qt::blue));
    EXPECT_EQ(pos.StarL->font().pointSize(), 36);
    EXPECT_EQ(colourOf(pos.StarL), arrowColour);

    next = {12, 3, true};
    editor->FontSettingRGClick(5); // Fixation
    EXPECT_EQ(pos.FixL->font().pointSize(), 12);
    EXPECT_EQ(colourOf(pos.FixL), QColor(Qt::red));
    next = {24, 0, true};
    // Clicking the group's button 6 must reach the same handler as calling it with 6.
    editor->FontSettingButtons->button(6)->click(); // Word, through the radio group
    EXPECT_EQ(pos.wordL->font().pointSize(), 24);
    EXPECT_EQ(colourOf(pos.wordL), QColor(Qt::black));
    EXPECT_EQ(asked, 3);

    // Cancelled: nothing changes. Reset, Display, Box and Box border ask nothing.
    next = {50, 5, false};
    editor->FontSettingRGClick(6);
    EXPECT_EQ(pos.wordL->font().pointSize(), 24);
    for (int i : {0, 1, 2, 3})
        editor->FontSettingRGClick(i);
    // Only the cancelled choice 6 raised a dialog; choices 0 to 3 raised none, so the count goes
    // from 3 to 4.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(pos.starl3->font().pointSize(), 36);
    ui::setResponder(previous);
}

TEST_F(EditorTest, IdiographicPageEditsOnlyTheSignedInParticipant) {
    db::Dataset *regs = DBform->ABSTable7; // the rows sign-in would have added
    ASSERT_TRUE(regs->open());
    // Two participants are added: 7/ABC, who will sign in, and 8/XYZ, whose row must stay
    // unchanged.
    for (auto [sid, sida, words] : {std::tuple{7, "ABC", "mine"}, std::tuple{8, "XYZ", "theirs"}}) {
        ASSERT_TRUE(regs->append());
        regs->fieldByName("sid").setInteger(sid);
        regs->fieldByName("sida").setString(sida);
        regs->fieldByName("wmwords").setString(words);
        regs->fieldByName("dphave").setInteger(0);
        ASSERT_TRUE(regs->post());
    }
    QWidget *page = editor->IdioPages->parentWidget();
    // Nobody signed in: the page is off.
    editor->hide();
    // Hiding and showing again makes the editor read the sign-in state anew.
    editor->show();
    EXPECT_FALSE(page->isEnabled());

    // The editor takes the participant from the sign-in form's hidden sid and sida fields.
    forms->signin().sidhold->setText("7");
    forms->signin().sidahold->setText("ABC");
    editor->hide();
    editor->show();
    ASSERT_TRUE(page->isEnabled());
    EXPECT_EQ(editor->wmwordsMemo->toPlainText(), "mine");
    EXPECT_FALSE(editor->HaveDPCheck->isChecked());

    editor->dpMemo->setPlainText("calm,storm");
    // The tick is stored at once, together with the text typed before it.
    editor->HaveDPCheck->click(); // a tick is stored at once, with the text typed before it
    auto check = openTable("regs");
    const auto stored = [&](int sid, const char *sida, const char *column) {
        check->refresh();
        // The row is found by both sid and sida.
        EXPECT_TRUE(check->locate(QStringList{"sid", "sida"}, QVariantList{sid, sida}));
        return check->fieldByName(column).asString();
    };
    EXPECT_EQ(stored(7, "ABC", "dp"), "calm,storm");
    EXPECT_EQ(stored(7, "ABC", "dphave"), "1");
    EXPECT_EQ(stored(8, "XYZ", "dp"), "");
    EXPECT_EQ(stored(8, "XYZ", "dphave"), "0");

    // Other code moving the shared cursor meanwhile changes nothing of the page.
    ASSERT_TRUE(regs->locate(QStringList{"sid", "sida"}, QVariantList{8, "XYZ"}));
    struct Leave {
        const char *how;
        std::function<void()> leave;
    };
    const Leave ways[] = {
        {"page change",
         [&] { editor->IdioPages->setCurrentIndex((editor->IdioPages->currentIndex() + 1) % 4); }},
        {"editor hidden", [&] { editor->hide(); }},
        {"explicit store", [&] { editor->postParticipant(); }},
    };
    int n = 0;
    for (const Leave &w : ways) {
        SCOPED_TRACE(w.how);
        editor->show();
        // A different text each round shows that this way of leaving stored it.
        const QString words = QStringLiteral("words %1").arg(++n);
        editor->wmwordsMemo->setPlainText(words);
        w.leave();
        EXPECT_EQ(stored(7, "ABC", "wmwords"), words);
        // The other participant's words keep their first value every round.
        EXPECT_EQ(stored(8, "XYZ", "wmwords"), "theirs");
    }
}

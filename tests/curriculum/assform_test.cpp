// The session's assignment from the hub: the assignment text, the thought record
// kept in the participant's "assess" rows through the grid, its end, and the
// printed record read back from a PDF.
#include "app/toolrunner.h"
#include "curriculum/assform.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "data/runrecord.h"
#include "lessonfiles.h"
#include "support/taskfixture.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

using namespace vesk;

class AssignmentTest : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        // Stops when the base SetUp has already failed, so no row is written without a database.
        if (HasFatalFailure()) return;
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        ASSERT_TRUE(vesk.append());
        vesk.fieldByName("sid").setInteger(30030);
        vesk.fieldByName("hw").setString("Write down one anxious moment each day.");
        ASSERT_TRUE(vesk.post());
    }
    // Writes through the grid's model as an edit would, and fails the test if the model refuses.
    void setCell(int row, int column, const QString &text) {
        QAbstractItemModel *m = assform->DBGrid1->model();
        ASSERT_TRUE(m->setData(m->index(row, column), text, Qt::EditRole));
    }
    QString cell(int row, int column) {
        QAbstractItemModel *m = assform->DBGrid1->model();
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    }
};

TEST_F(AssignmentTest, HubAssignmentKeepsTheThoughtRecordAndEndsIt) {
    // Another participant's record never shows.
    {
        // Writes another participant's run for session 30031 first, so the filter is tested.
        db::RunRecord other;
        db::RunContext someoneElse{87654321, "XYZ", 30031, 15.56};
        ASSERT_TRUE(other.begin(someoneElse));
        ASSERT_TRUE(other.setField("sit", "Someone else's situation"));
    }
    lessons->show();
    lessons->sessionButtonClick(3, 2); // "Today's assignment", session 2 of programme 3003
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(assform));
    EXPECT_EQ(assform->HwMemo->toPlainText(), "Write down one anxious moment each day.");
    EXPECT_TRUE(assform->HwMemo->isReadOnly());
    // The grid starts empty: the other participant's row is filtered out.
    EXPECT_EQ(assform->DBGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(assform->OpenZuoA->isVisible()) << "experimenter tools stay hidden for a participant";

    click(assform->InsertB);
    ASSERT_EQ(assform->DBGrid1->model()->rowCount(), 1);
    // The new row opens its situation for typing; what is typed is stored.
    auto *typing = assform->DBGrid1->viewport()->findChild<QComboBox *>();
    ASSERT_NE(typing, nullptr);
    typing->setCurrentText("On job interview");
    // Printing first commits the open editor. Afterwards the typed situation is stored and the
    // editor is hidden.
    ASSERT_TRUE(assform->PrintAClick(home.file("first.pdf")));
    EXPECT_EQ(runField("sit").toString(), "On job interview");
    EXPECT_TRUE(typing->isHidden()) << "the editor is closed";
    // The sid and sida come from the fixture's session. Button (3, 2) stores session 30032.
    EXPECT_EQ(runField("sid").toInt(), 12345678);
    EXPECT_EQ(runField("sida").toString(), "ABC");
    EXPECT_EQ(runField("session").toInt(), 30032);
    EXPECT_FALSE(runField("tdate").isNull());
    EXPECT_FALSE(cell(0, 0).isEmpty()) << "the date and time shows at once";

    // The cells offer their pick lists and store what is chosen.
    const QModelIndex emotion = assform->DBGrid1->model()->index(0, 2);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(
        assform->DBGrid1->itemDelegate()->createEditor(assform->DBGrid1->viewport(), option, emotion));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 6);
    box->setCurrentText("Sad");
    assform->DBGrid1->itemDelegate()->setModelData(box, assform->DBGrid1->model(), emotion);
    setCell(0, 1, "At a party");
    setCell(0, 3, "60");
    setCell(0, 4, "Mind Reading");
    setCell(0, 5, "I do not know what he/she is thinking");
    // Column 0 holds the date and refuses edits.
    EXPECT_FALSE(
        assform->DBGrid1->model()->setData(assform->DBGrid1->model()->index(0, 0), "x", Qt::EditRole))
        << "the date is not typed over";
    EXPECT_EQ(runField("semo").toString(), "Sad");
    EXPECT_EQ(runField("sit").toString(), "At a party");
    EXPECT_EQ(runField("suds").toString(), "60");
    EXPECT_EQ(runField("srr").toString(), "I do not know what he/she is thinking");
    // edate stays null until ExitB ends the assignment.
    EXPECT_TRUE(runField("edate").isNull());

    click(assform->ExitB);
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
    EXPECT_FALSE(runField("edate").isNull());

    // The record is there next time, still without the other participant's row.
    lessons->sessionButtonClick(3, 2);
    // Reopening shows the stored row and still leaves out the other participant's.
    ASSERT_EQ(assform->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), "At a party");
    // Closing the form also brings the lessons back.
    assform->close();
    EXPECT_TRUE(lessons->isVisible());
}

TEST_F(AssignmentTest, PrintsTheRecordInLandscapeToPdf) {
    lessons->show();
    lessons->sessionButtonClick(3, 1);
    click(assform->InsertB);
    setCell(0, 1, "Going to a meeting");
    setCell(0, 2, "Anxious");
    setCell(0, 3, "80");
    setCell(0, 4, "The Fortune-Teller Error");
    setCell(0, 5, "I have been anxious before and was able to do this");
    click(assform->InsertB);
    // The second row has only a situation.
    setCell(1, 1, "In class");

    const QString pdf = home.file("record.pdf");
    ASSERT_TRUE(assform->PrintAClick(pdf));
    EXPECT_TRUE(test::readAll(pdf).startsWith("%PDF-"));
    ToolOptions o;
    o.timeoutMs = 20000;
    const ToolResult text = GetDosOutput("pdftotext", {"-layout", pdf, "-"}, o);
    // Skips only when pdftotext cannot be started.
    if (!text.started) GTEST_SKIP() << "pdftotext is not installed";
    const QString out = text.text();
    for (const char *expected :
         {"Date and time", "Situation", "Emotion", "SUDs", "Automatic thought", "Rational response",
          "Going to a meeting", "Anxious", "80", "The Fortune-Teller Error",
          "I have been anxious before and was", "In class"})
        EXPECT_TRUE(out.contains(QLatin1String(expected))) << expected << "\n" << out.toStdString();
    // The first 35 characters end with "was ", so "able to do this" falls outside the cut.
    EXPECT_FALSE(out.contains("able to do this")) << "the response is cut at 35 characters";

    // Printing to a printer asks first; cancelling prints nothing.
    dialogs.push(ui::Answer::cancel());
    // Without a path, PrintAClick asks before printing, and a cancelled dialog returns false.
    EXPECT_FALSE(assform->PrintAClick());
}

TEST_F(AssignmentTest, ExperimenterEditsTheAssignmentFromALessonFile) {
    Session s = session();
    s.experimenter = true;
    setSession(s);
    const QString file = home.file("lesson.db");
    ASSERT_TRUE(
        test::writeLessonFile(file, QByteArray(test::kLessonTable) +
                                        "INSERT INTO lesson (sid, hw) VALUES (30030, 'From the file');"));
    lessons->show();
    lessons->sessionButtonClick(3, 1);
    // An experimenter session shows the lesson-file tool that a participant never sees.
    EXPECT_TRUE(assform->OpenZuoA->isVisible());
    // The file dialog is answered with the lesson file's path.
    dialogs.push(ui::Answer::withText(file));
    assform->OpenZuoA->trigger();
    EXPECT_EQ(assform->HwMemo->toPlainText(), "From the file");
    // Loaded text is editable until PostZuoA saves it to the VESK row and locks the memo again.
    EXPECT_FALSE(assform->HwMemo->isReadOnly());
    assform->HwMemo->setPlainText("From the file, edited");
    assform->PostZuoA->trigger();
    EXPECT_TRUE(assform->HwMemo->isReadOnly());
    EXPECT_EQ(assform->HwMemo->toPlainText(), "From the file, edited") << "now the study's own row";
    auto vesk = openTable("VESK");
    ASSERT_TRUE(vesk->locate("sid", 30030));
    EXPECT_EQ(vesk->fieldByName("hw").asString(), "From the file, edited");

    // A file that is not a lesson file is refused with one message.
    ASSERT_TRUE(test::writeLessonFile(file, "CREATE TABLE a (sid INTEGER); CREATE TABLE b (sid INTEGER);"));
    dialogs.clear();
    dialogs.push(ui::Answer::withText(file));
    assform->OpenZuoA->trigger();
    ASSERT_EQ(dialogs.texts().size(), 2); // the file dialog, then the message
    EXPECT_TRUE(dialogs.texts().last().contains("is not a lesson file"))
        << dialogs.texts().last().toStdString();
    // After the refusal, the memo stays read-only.
    EXPECT_TRUE(assform->HwMemo->isReadOnly());
}

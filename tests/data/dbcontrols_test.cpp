#include "data/dbcontrols.h"
#include "studyfixture.h"

#include <memory>

using namespace vesk::db;
using vesk::test::StudyTest;

namespace {
void addNames(Dataset &exp, const QStringList &names) {
    for (const QString &n : names) {
        exp.append();
        exp.fieldByName(QStringLiteral("name")).setString(n);
        exp.fieldByName(QStringLiteral("EEG")).setInteger(n.size());
        ASSERT_TRUE(exp.post());
    }
    exp.first();
}
} // namespace

// Edit box, memo and check box show the current row and write back what is typed.
TEST_F(StudyTest, BoundControlsFollowTheRowAndWriteBack) {
    auto exp = openTable(QStringLiteral("EXP"));
    addNames(*exp, {"POSA", "DPTRAIN"});
    auto regs = openTable(QStringLiteral("regs"));
    DataSource expSource, regsSource;
    expSource.setDataSet(exp.get());
    regsSource.setDataSet(regs.get());
    DBEdit name;
    name.bind(&expSource, QStringLiteral("name"));
    DBMemo trials;
    trials.bind(&expSource, QStringLiteral("trials"));
    DBCheckBox wmhave;
    wmhave.bind(&regsSource, QStringLiteral("wmhave"));

    EXPECT_EQ(name.text(), "POSA");
    exp->next();
    EXPECT_EQ(name.text(), "DPTRAIN");
    // Typing and leaving the box edits the row; posting stores it.
    name.selectAll();
    name.insert(QStringLiteral("DPTRAIN2"));     // as typed by the user
    EXPECT_EQ(exp->state(), DatasetState::Edit); // typing starts an edit
    EXPECT_EQ(exp->fieldByName(QStringLiteral("name")).asString(),
              "DPTRAIN"); // written on leaving or posting
    trials.setPlainText(QStringLiteral("1,a\n2,b"));
    ASSERT_TRUE(exp->post()); // bound controls hand over pending text first
    auto reader = openTable(QStringLiteral("EXP"));
    reader->last();
    EXPECT_EQ(reader->fieldByName(QStringLiteral("name")).asString(), "DPTRAIN2");
    EXPECT_EQ(reader->fieldByName(QStringLiteral("trials")).asString(), "1,a\n2,b");
    // A change made in code shows in the controls at once.
    exp->fieldByName(QStringLiteral("trials")).setString(QStringLiteral("1,a\n2,b\n3,c"));
    EXPECT_EQ(trials.toPlainText(), "1,a\n2,b\n3,c");
    exp->cancel();
    EXPECT_EQ(trials.toPlainText(), "1,a\n2,b");

    EXPECT_FALSE(wmhave.isChecked()); // reserved rows start with 0
    wmhave.click();
    ASSERT_TRUE(regs->post());
    EXPECT_EQ(regs->fieldByName(QStringLiteral("wmhave")).asInteger(), 1);
    // Closing the dataset empties the controls.
    exp->close();
    EXPECT_TRUE(name.text().isEmpty());
}

TEST_F(StudyTest, ReadOnlyDropDownListsSortedNamesAndMovesToTheChosenRow) {
    auto exp = openTable(QStringLiteral("EXP"));
    addNames(*exp, {"TPOSANS", "FLANKER", "DPTRAIN"});
    DataSource source;
    source.setDataSet(exp.get());
    DBComboBox names;
    names.bind(&source, QStringLiteral("name"));
    names.setReadOnly(true);
    names.setListFromColumn(true);
    QStringList items;
    for (int i = 0; i < names.count(); ++i)
        items << names.itemText(i);
    EXPECT_EQ(items, (QStringList{"DPTRAIN", "FLANKER", "TPOSANS"}));
    EXPECT_EQ(names.currentText(), "TPOSANS");
    names.activated(1); // the user picks "FLANKER"
    EXPECT_EQ(exp->fieldByName(QStringLiteral("name")).asString(), "FLANKER");
    EXPECT_EQ(exp->state(), DatasetState::Browse);
    exp->last();
    EXPECT_EQ(names.currentText(), "DPTRAIN");
}

TEST_F(StudyTest, GridAndNavigatorMoveTheSameRow) {
    auto exp = openTable(QStringLiteral("EXP"));
    addNames(*exp, {"A", "BB", "CCC"});
    DataSource source;
    source.setDataSet(exp.get());
    DBGrid grid;
    grid.bind(&source);
    grid.setVisibleColumns({QStringLiteral("name"), QStringLiteral("EEG")});
    DBNavigator nav;
    nav.bind(&source);
    ASSERT_EQ(grid.model()->rowCount(), 3);
    ASSERT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "EEG");
    EXPECT_EQ(grid.model()->index(2, 1).data().toInt(), 3);
    // The grid follows the dataset...
    nav.click(DBNavigator::Last);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_FALSE(nav.button(DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::Post)->isEnabled());
    // ...and the dataset follows the grid.
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(exp->fieldByName(QStringLiteral("name")).asString(), "BB");
    // Editing in the grid stores the cell.
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(0, 0), QStringLiteral("A2"), Qt::EditRole));
    EXPECT_EQ(exp->fieldByName(QStringLiteral("name")).asString(), "A2");
    // Insert, then post from the navigator: the grid grows by one row.
    nav.click(DBNavigator::Insert);
    EXPECT_TRUE(nav.button(DBNavigator::Post)->isEnabled());
    exp->fieldByName(QStringLiteral("name")).setString(QStringLiteral("DDDD"));
    nav.click(DBNavigator::Post);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->index(3, 0).data().toString(), "DDDD");
    // Delete asks first; "Cancel" keeps the row.
    vesk::ui::ScriptedDialogs dialogs;
    dialogs.push(vesk::ui::Answer::cancel());
    nav.click(DBNavigator::Delete);
    EXPECT_EQ(exp->recordCount(), 4);
    nav.click(DBNavigator::Delete);
    EXPECT_EQ(exp->recordCount(), 3);
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

// A source destroyed before the controls bound to it (a form's data module torn
// down first): every control lets go of it while it is being destroyed, and
// later input leaves the dataset alone.
TEST_F(StudyTest, ControlsOutliveTheirDataSource) {
    auto exp = openTable(QStringLiteral("EXP"));
    addNames(*exp, {"A", "BB"});
    auto source = std::make_unique<DataSource>();
    source->setDataSet(exp.get());
    DBGrid grid;
    grid.bind(source.get());
    DBNavigator nav;
    nav.bind(source.get());
    DBEdit name;
    name.bind(source.get(), QStringLiteral("name"));
    DBMemo trials;
    trials.bind(source.get(), QStringLiteral("trials"));
    DBComboBox names;
    names.bind(source.get(), QStringLiteral("name"));
    names.setListFromColumn(true);
    ASSERT_EQ(grid.model()->rowCount(), 2);
    ASSERT_EQ(name.text(), "A");

    source.reset();

    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    EXPECT_TRUE(name.text().isEmpty());
    EXPECT_EQ(name.link().dataSource(), nullptr);
    EXPECT_EQ(trials.link().dataSource(), nullptr);
    for (int b = DBNavigator::First; b <= DBNavigator::Refresh; ++b)
        EXPECT_FALSE(nav.button(static_cast<DBNavigator::Button>(b))->isEnabled()) << b;
    // Input after that reaches no dataset.
    name.insert(QStringLiteral("typed"));
    name.editingFinished();
    trials.setPlainText(QStringLiteral("1,a"));
    names.reloadList();
    nav.click(DBNavigator::Next);
    grid.setCurrentIndex(grid.model()->index(0, 0));
    exp->next(); // the dataset moving on tells no control
    EXPECT_EQ(exp->state(), DatasetState::Browse);
    EXPECT_EQ(exp->recNo(), 2);
    EXPECT_EQ(exp->fieldByName(QStringLiteral("name")).asString(), "BB");
    EXPECT_EQ(name.text(), "typed");
}

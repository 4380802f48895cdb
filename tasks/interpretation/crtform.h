/*
 * Declares the interpretation-training form, a vesk::kit::TaskForm subclass, and TRadioGroup, a
 * titled group of radio buttons that reports its chosen item by index. The form's widgets are
 * public pointers, and each user action has a public handler named after its control. The handlers
 * share the private state at the bottom of the class: the owned engine and presenter, the current
 * selection, the save and staff flags, and the last game file and saved-game rows. Settings, the
 * engine and the saved rows are exposed through read-only accessors.
 */
#pragma once
// Interpretation training (sentences): the form "CRTform", built on the task kit.
#include "tasks/interpretation/crtengine.h"
#include "tasks/interpretation/crtgamefile.h"
#include "tasks/interpretation/crtsql.h"
#include "tasks/interpretation/crtstore.h"
#include "tasks/kit/taskform.h"

#include <QGroupBox>
#include <memory>

// Forward declarations are enough because this header only holds pointers to these widgets.
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QLineEdit;
namespace vesk::db {
class DBGrid;
}

// A titled group of radio buttons with the index of the chosen one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString &name, const QString &title, const QStringList &items, int chosen,
                QWidget *parent);
    int itemIndex() const;
    void setItemIndex(int index);
    QStringList items() const;

  private:
    std::vector<QRadioButton *> buttons_;
};

class TCRTform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TCRTform(QWidget *parent = nullptr);
    // Declared here but defined out of line because presenter_ points to Presenter, which is
    // incomplete in this header. The unique_ptr destructor needs the complete type.
    ~TCRTform() override;

    QPlainTextEdit *instMemo;
    QPushButton *relatedbutton; // the question button
    QLabel *Label1, *Label2, *FixL;
    QTabWidget *PageControl1;
    // "Start Here"
    QPushButton *StartB, *loadsitbtn;
    QLabel *infoL;
    // Saved games and game files.
    QPushButton *loadbtn, *savegamebtn, *deletegamebtn, *expgamebtn, *impgamebtn, *sdefaultlocbtn;
    QPushButton *sendgamebtn, *getgamebtn;
    QTableWidget *summaryDBGrid;
    // Staff pages: sentence maintenance and SQL.
    QPushButton *staffbtn;
    TRadioGroup *whattodoradioG, *whichsentRG;
    QPlainTextEdit *sqlMemo;
    QLineEdit *tablenameE;
    QPushButton *sqlopenbtn, *exesqlbtn, *dropcrtbtn;
    QTableWidget *sqlresultGrid; // the rows of "Execute SQL"
    QLabel *sqlstatusL;
    QWidget *sentencesPage, *importPage, *allsentPage, *sentPage;
    // "All sentences" (read-only) and "Sentences": the sentence table.
    vesk::db::DBGrid *allsentGrid, *sentGrid;
    // "Scenarios"
    QPlainTextEdit *pretrainpostMemo;
    QLabel *scenarioL;
    QPushButton *loadnumbtn;
    // "Load sets"
    QPushButton *loadsentbtn;
    QLabel *finalsetL;
    TRadioGroup *questionRG, *combinationRG, *audioRG, *choicesRG, *randomizeRG, *feedbackRG, *soundRG,
        *entersentRG, *soaRG, *testRG;
    // Display groups and diagnostics.
    QGroupBox *trialG, *summaryG, *biasG;
    QLabel *trialNumL, *trialRtL, *trialAccL;
    QLabel *pointsL, *levelL, *atLevelL, *totTrialsL, *totCorrectL, *overallRtL, *overallSdL, *rnrL, *aprL;
    QLabel *negbiasL, *diagL;
    QPlainTextEdit *Memo4;

    void loadsitbtnClick();
    void loadnumbtnClick();
    void loadsentbtnClick();
    void StartBClick();
    void relatedbuttonMouseDown(vesk::kit::MouseButton button);
    void savegamebtnClick();
    void PlaybuttonClick();
    void loadbtnClick();
    void summaryDBGridDblClick(int row);
    void deletegamebtnClick();
    void expgamebtnClick();
    void sdefaultlocbtnClick();
    void impgamebtnClick();
    void getimportgameClick(const vesk::crt::GameFile &file);
    void sendgamebtnClick();
    void getgamebtnClick();
    // Staff access to the sentence and SQL pages.
    void staffbtnClick();
    // Returns the stored flag without re-checking anything, so it reports whatever was last
    // assigned to staffAdmitted_.
    bool staffAdmitted() const { return staffAdmitted_; }
    void whattodoradioGClick();
    void sqlbtnGItems0Click();
    void exesqlbtnClick();
    void dropcrtbtnClick();
    void showQueryResult(const vesk::crt::QueryResult &result);
    // Returns a reference to the member, so the text seen through it changes whenever
    // lastGameFile_ is reassigned.
    const QString &lastGameFile() const { return lastGameFile_; }
    // Returns a reference into the form's own vector, which is valid only while the form lives and
    // the vector is not reassigned.
    const std::vector<vesk::crt::SavedGameRow> &savedRows() const { return savedRows_; }

    vesk::crt::Settings settings() const;
    // Dereferences engine_ without a null check, so both overloads need engine_ to hold an engine
    // when they are called.
    const vesk::crt::Engine &engine() const { return *engine_; }
    vesk::crt::Engine &engine() { return *engine_; }
    bool savedGame() const { return savedgame_; }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;

  private:
    // Nested and only declared here. Its full definition must be visible wherever presenter_ is
    // created or destroyed.
    class Presenter;
    void buildPages();
    void layoutControls();
    void runEnded();
    void showScores(const vesk::crt::Game &game, const vesk::crt::TrialShown &trial);
    int programme() const;
    void buildStaffPages();
    void showStaffPages(bool on);
    void startLoadedGame();
    vesk::upload::Target serverTarget() const;

    // Owned by the form and destroyed with it. It is declared before engine_, so it is destroyed
    // after engine_.
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::crt::Engine> engine_;
    vesk::crt::Selection selection_;
    // Both start at zero until they are assigned.
    int begintrain_ = 0, endtrain_ = 0;
    bool setselected_ = false;
    bool savedgame_ = false;
    QString currentId_; // the sentence of the trial shown, for the recording
    QString saveloc_;   // export folder chosen with "Save Game Location"
    bool savedefaultlocation_ = false;
    bool staffAdmitted_ = false;
    QString lastGameFile_;
    std::vector<vesk::crt::SavedGameRow> savedRows_;
};

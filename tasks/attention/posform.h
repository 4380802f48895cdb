#pragma once
// Attention-training engine: the form "posForm". The game and its two other task
// variants are widget-free classes (AttentionEngine, WordCueTask, FlankerTask);
// this form lays out the screen for the definition, draws what they ask for and
// forwards presses, keys and timer ticks to them.
#include "tasks/kit/taskform.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QEvent;
class QFrame;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class RadioGroup;

namespace vesk::attention {
class AttentionEngine;
class FlankerTask;
class WordCueTask;
class PosformPresenter;
struct ToneSettings;
struct ParticipantContext;
} // namespace vesk::attention
namespace vesk::db {
class RunRecord;
}

class TPosform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TPosform(QWidget *parent = nullptr);
    ~TPosform() override;

    // Preset by the hub before the form is shown.
    RadioGroup *biastypeRbox;   // "Neu", "Mean", "Flank", "CF", "IF", "neg", "pos", "plc"
    QCheckBox *trainawayCBox;   // "Train away FT"
    QCheckBox *traintowardCBox; // "Train TPo"
    // The other training options; all locked until staff are admitted.
    QCheckBox *UIcheckb;       // "Uninformative Cue"
    QCheckBox *usewordscheckb; // "Use these words"
    QCheckBox *Randomcbox;     // "R"
    RadioGroup *NewAMPRadioG;  // "Bi Directional", "New Control"

    // Stimuli, all on the panel.
    QFrame *Panel1;
    QFrame *Shape1, *Shape2; // place-holder boxes
    QLabel *FixL;            // fixation cross
    QLabel *wordL;           // cue word (and the points won or lost)
    QLabel *XXXXL;           // distractor
    QLabel *StarL;           // arrow probe; a cue star in the flanker tasks
    QLabel *starl2;          // second cue star
    QLabel *starl3;          // letter probe
    QLabel *maskl;
    QLabel *targetL; // the flanker tasks' target row
    QLabel *Image1, *Image2;

    QPushButton *StartB, *UPDOWNBTN;     // word-cue task
    QPushButton *Astartbtn, *Aupdownbtn; // flanker tasks
    QPushButton *ANSupdownbtn;           // the game's response button
    RadioGroup *choiceRGroup;            // "New Words" ... "Reset"
    RadioGroup *whichuserRgroup;         // "User": "Participant", "Experimenter", "Reseacher"
    QPushButton *newsetbtn, *sdefaultlocbtn, *showprizebtn;

    // Page control.
    QTabWidget *PageControl1;
    QWidget *wordsTab, *graphsTab, *rtTab, *summaryTab, *impexpTab, *leaderTab;
    std::array<QLineEdit *, 15> wordEdits{}; // posw1 ... posw5, negw1 ... negw5, neutw1 ... neutw5
    QGroupBox *posGroup, *negGroup, *neutGroup;
    QPushButton *wordsOpenB, *wordsSaveB, *donebtn; // "Open", "Save", "Done"
    QPlainTextEdit *Memo1;                          // the form's own trial list
    QTableWidget *StringGrid1, *StringGrid2;        // reaction-time and accuracy grids
    RadioGroup *sdremoveRGroup;                     // "SDs to remove"
    RadioGroup *smoothRGroup;                       // "Windows to use for smoothing"

    // Instructions and information panels.
    QFrame *instPanel;
    QPlainTextEdit *instmemo;
    QFrame *webPanel;
    QTextBrowser *instBrowser, *leaderBrowser;
    QFrame *currtrialPanel, *summaryPanel, *biasPanel, *accuPanel, *progressPanel;
    QLabel *currtrialL, *summaryL, *progressL;
    QLabel *biasheadL, *negbiasL, *posbiasL, *nubiasL, *totbiasL, *colorbiasL;
    QLabel *diagL;        // developer diagnostics
    QLineEdit *leveledit; // developer level jump
    QProgressBar *ntotProgressBar, *nextlevelBar, *accuracyBar;
    vesk::kit::TaskTimer *Timer1; // the trial timer (the kit's, on the replaceable clock)

    // Handlers.
    void setupdisplaybtnClick();
    void wordsbtnGItems0Click(); // "Open"
    void wordsbtnGItems1Click(); // "Save"
    void donebtnClick();
    void newsetbtnClick();
    void choiceRGroupClick();
    void whichuserRgroupClick();
    void sdefaultlocbtnClick();
    void showprizebtnClick();
    void examplesClick(int valence); // a word group's caption
    void ANSstartbtnClick();
    void ANSupdownbtnMouseDown(int button); // 1 left, 2 right, other: wrong
    void Timer1Timer();
    // A key (Qt::Key) while the form has focus; true when it was used.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void StartBClick();
    void UPDOWNBTNMouseDown(int button);
    void AstartbtnClick();
    void AupdownbtnMouseDown(int button);

    int Researcher = 0;
    bool staffAdmitted = false;
    QString exportFolder; // "Save game location", else the program folder
    bool exportLocationChosen = false;

    vesk::attention::AttentionEngine &engine() { return *engine_; }
    vesk::attention::WordCueTask *wordCueTask() { return wordCue_.get(); }
    vesk::attention::FlankerTask *flankerTask() { return flanker_.get(); }
    int whatexp() const { return whatexp_; }
    // The program is ending (its windows are being closed to quit): a game still
    // running saves under its automatic name, nothing asks, nothing else is shown.
    void programEnds() { programEnding_ = true; }
    bool programEnding() const { return programEnding_; }
    // A game or one of the other two tasks is between its start and its end.
    bool taskRunning() const;
    // The message shown when the last start refused (empty when it started).
    QString lastStartMessage() const { return lastStartMessage_; }

    // The two staff numbers of a day for the two roles: derived from the date with a
    // per-role secret of the settings.
    static int staffNumber(int role, const QDate &day);

  protected:
    void FormShow() override;
    void FormClose() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    friend class vesk::attention::PosformPresenter;
    void buildControls();
    void applyLaunchPresets();
    void layoutVariant();
    void layoutGame();
    void applyColours();
    // Begins this showing's run, or continues the participant's unfinished one.
    bool openSessionRecord();
    bool readDefinition();
    void lockOptions(bool locked);
    void optionsToEngine();
    void optionsFromEngine();
    void wordsToEngine();
    void wordsFromEngine();
    void refreshLabels();
    void handOverToThanks();
    // Back to the hub when the launch's definition could not be read.
    void leaveUnstarted();
    // Saved games and game files through the game store when the build has it;
    // false when the action could not be carried out.
    enum class ResultsAction { Save, Load, Delete, Export, Download, Upload };
    bool resultsAction(ResultsAction action);
    vesk::attention::ToneSettings toneSettings() const;
    vesk::attention::ParticipantContext participantContext() const;
    void deleteSavedGames();

    std::unique_ptr<vesk::attention::PosformPresenter> presenter_;
    std::unique_ptr<vesk::attention::AttentionEngine> engine_;
    std::unique_ptr<vesk::attention::WordCueTask> wordCue_;
    std::unique_ptr<vesk::attention::FlankerTask> flanker_;
    int whatexp_ = 0;
    QString lastStartMessage_;
    QString definitionName_;
    int programme_ = 0;
    bool handedOver_ = false;
    bool programEnding_ = false; // the application is closing its windows to quit
    QColor formColour_, fixationColour_;

  public:
    // Game results, saved games and exchange
    // Defined in posform_results.cpp. setupResultsControls() builds and connects the
    // controls below; the constructor calls it once the game store is in the build.
    void setupResultsControls();
    void SavegamebtnClick();
    void ANSloadbtnClick();
    void summaryDBGridDblClick();
    void DeletegamebtnClick();
    void expgamesbtnClick();
    void getfromserverbtnClick();
    void impgamebtnClick();
    void getimportgameClick();
    bool send_cgm_to_server(int sendget, const QString &server, const QString &password,
                            const QString &username);
    void plotsummarybtnClick();
    void PlottypeRGroupClick();
    void YAxisRGroupClick();
    void showgridcBoxClick();
    void senddatabtnClick();
    void zudisplaymatrixClick();
    void analyzedatabtnClick();
    QTableWidget *summaryDBGrid = nullptr;   // saved games of the participant
    QTableWidget *StringGrid3 = nullptr;     // level grid
    QCheckBox *showgridcBox = nullptr;       // "Show Level Grid"
    QPushButton *senddatabtn = nullptr;      // "Copy Grid"
    RadioGroup *PlottypeRGroup = nullptr;    // "Plot type"
    RadioGroup *YAxisRGroup = nullptr;       // "Y Axis Range"
    QString lastGameFile;                    // the last game file written, for the upload
    QGroupBox *savedGamesGroup = nullptr;    // holds summaryDBGrid; 200 pixels high when shown
    QPushButton *impgamebtn = nullptr;       // "Import game"
    QPushButton *plotsummarybtn = nullptr;   // "Get summaries"
    QPushButton *analyzedatabtn = nullptr;   // "Analyze data"
    RadioGroup *XAxisRGroup = nullptr;       // "X axis": "Level", "Total points", "Date"
    RadioGroup *IncrementalRGroup = nullptr; // "Incremental?": "No", "Yes"
    RadioGroup *NormalizeRGroup = nullptr;   // "Normaize Bias": "No", "Yes"
    RadioGroup *FirstLevelRGroup = nullptr;  // "First Level": "0", "10" ... "100"
    // Imports a game file: refused when it cannot be read, belongs to another
    // participant (outside developer mode) or does not start; the game stays as it was.
    bool importGameFile(const QString &path);
    // A failure of saving or exporting: a message, or a warning on stderr while the
    // program ends.
    void reportResult(const QString &text);
    // Folder that downloaded game files land in ("cgmdownloads" in the program folder).
    static QString gameDownloadFolder();
    // The saved-games list, the summary charts and file list, the last summary.
    struct ResultsView;
    std::shared_ptr<ResultsView> resultsView;
};

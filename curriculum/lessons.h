#pragma once
// Curriculum hub: the form "lessons". Every task is launched from here and comes
// back here (directly or through the thanks form); closing it exports and uploads
// the study's data and returns to the sign-in form.
#include "app/session.h"
#include "app/vform.h"
#include "curriculum/exportupload.h"
#include "curriculum/hublogic.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QToolButton;
class RadioGroup;

namespace vesk::db {
class DBEdit;
class DBMemo;
} // namespace vesk::db

class Tlessons : public VForm {
    Q_OBJECT
  public:
    explicit Tlessons(QWidget *parent = nullptr);

    // The current session number, stamped as "session" on every results row.
    vesk::SessionNumber cusession; // the session value's number
    // 1: experimenter tabs hidden, 2: shown.
    int showtab = 1;
    // The name of the last export written by newupload.
    QString tempfilename;

    // Pages.
    QTabWidget *PageControl1;
    QWidget *IntroTab, *StartTab, *ExpTab, *SetupTab;
    std::array<QWidget *, 12> SessionTabs{};
    QTabWidget *ExpPages; // the experimenter pages of "EXP"

    // "Introduction".
    QTextBrowser *WebBrowser1;   // the embedded web view
    vesk::db::DBMemo *IntroMemo; // "info" of the "VESK" lesson row
    QLabel *IntroPicture;        // "camo.jpg" for programmes 400 and 401
    QTextEdit *Memo1;            // the log memo: tasks hand their logs here
    QTextEdit *RichEdit2;        // the export memo (inner text)
    QTextEdit *RichEdit3;        // the output memo (hexadecimal text)
    QLabel *AccuracyL, *MeanRTL, *AccuracyCaptionL, *MeanRTCaptionL; // the last run's results
    QLabel *WaitL;       // "Please wait while we upload your data"
    QPushButton *ReadyB; // "Click when Ready"

    // Session buttons: [session 0..11][slot 0..4] = homework review, self assessment,
    // today's lesson, today's assignment, quiz.
    std::array<std::array<QPushButton *, 5>, 12> SessionButtons{};

    // "EXP" and its pages.
    QPushButton *ExperimenterB;
    QLabel *QueueL; // on "EXP": how many exports wait to be sent, and since when
    RadioGroup *ChangeStudyRG;
    std::array<vesk::db::DBEdit *, 5> studyord{}; // studyord1 ... studyord5
    QPushButton *ModifyStudyOrderB;

    // Toolbar and menus.
    QToolBar *ToolBar1;
    QToolButton *HiddenTabsB; // "For official use only"
    QAction *LessonA;         // the toolbar's lesson button
    QAction *CloseHubA;       // the hidden toolbar button that closes the hub
    QMenuBar *MainMenu1;
    QAction *OpenA, *SaveA, *SaveAsA, *PrintA, *SendA, *ExitA, *NewA;
    QAction *AboutA, *WebPageA, *UploadA, *UpdatesA;
    QAction *DecryptDataA, *EncryptFileA, *DecryptFileA;

    // Shows every hub tab and the lesson form's toolbar (experimenter mode).
    void showAllTabs();
    // Shows the log memo and its four result labels.
    void showLogMemo();
    // Export, connection test, account choice, upload; then back to sign-in.
    void runClosingProcedure();
    // Empties and hides the log, export and output memos and the result labels:
    // nothing of one participant is left for the next (hub closed, sign-out).
    void clearParticipantTexts();

    // "Click when Ready": runs the next battery of the study order.
    void ReadyBClick();
    // Session button of one kind (0..4, as SessionButtons) for session n (1..12).
    void sessionButtonClick(int slot, int n);
    // Experimenter launches.
    void launchButtonClick(const vesk::LaunchButton &button);
    void choiceGroupClick(const vesk::ChoiceGroup &group, int item);
    void ChangeStudyRGClick();
    void HiddenTabsBClick();
    void staffDialog(int whatodo);

    // Export and the file tools.
    bool newupload();
    // The upload procedure; true when the file reached the server.
    bool autosendbtn(const QString &server, const QString &username, const QString &password);
    void UploadDataClick();
    void DecryptUncompressClick();
    void EncryptFileClick();
    void DecryptChoiceClick(); // "Decrypt a file" / "Decrypt data"
    void decryptFileCommand();
    void decryptDataCommand();
    void SendResultsClick();
    void FileNewClick();
    void FileOpenClick();
    void FileSaveClick();
    void FileSaveAsClick();
    // Prints the address header and the introduction text; to a PDF when pdfPath is given.
    bool FilePrintClick(const QString &pdfPath = {});
    QString fileName() const { return fileName_; }

    // Seams: the connection test and the end of a run (tests replace them).
    std::function<bool()> connectionTest = [] { return vesk::upload::isOnline(); };

    // The signed-in participant's programme (PROGt) and "regs" row.
    int program() const;
    bool locateParticipant();
    bool experimenterMode() const;
    // The experimenter's line on "EXP" about the exports that wait.
    void showQueue();

  protected:
    void FormShow() override;
    void FormHide() override;
    void FormClose() override;

  private:
    void buildPages();
    void buildExperimenterPages();
    void buildMenus();
    void setTabsHidden();
    void setNextSessionFlag(int n);
    bool launch(const QString &definition, const QString &form, const vesk::LaunchOptions &options,
                bool hideLessonForm);
    bool runReadyLaunch(const vesk::ReadyLaunch &launch);
    // "Click when Ready" of a curriculum programme: the participant is sent to the session tab.
    void pointToSessionTab();
    // Told to the participant and logged for the experimenter.
    void reportMissingDefinition(const QString &definition, const QString &form);
    void writeTextFile(const QString &path);

    QString fileName_ = QStringLiteral("Untitled");
    bool closing_ = false;
    // The experimenter's tabs while a task he launched is in front.
    struct ExperimenterTabs {
        QList<bool> shown;
        int current = 0;
        bool all = false;
    };
    std::optional<ExperimenterTabs> experimenterTabs_;
};

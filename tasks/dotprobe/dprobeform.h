/*
 * Declares the dot-probe task form: the widgets a run draws on, the experimenter's settings tabs,
 * public handlers for buttons, the grid, sliders and the LabJack output, and private helpers for
 * layout, saved games and status. A nested Presenter and an owned Engine carry the run. The form
 * itself keeps the joystick, the saved-game row ids and the statistics loaded from a saved game.
 */
#pragma once
// Dot probe: the form "DPROBEform", built on the task kit. Vertical picture and
// word pairs, the left/right (N2pc) layout with mouse, keys or joystick, a
// scanner-paced schedule, saved games and the experimenter's settings panel.
#include "tasks/dotprobe/dprobeengine.h"
#include "tasks/dotprobe/dprobejoystick.h"
#include "tasks/dotprobe/dprobelabjack.h"
#include "tasks/kit/taskform.h"

#include <memory>
#include <vector>

// Forward declarations are enough here because the header holds these widgets only through
// pointers.
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;

class TDPROBEform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TDPROBEform(QWidget *parent = nullptr);
    // The destructor is declared here and defined out of line because presenter_ holds the
    // incomplete Presenter, and a unique_ptr can only delete it where that type is complete.
    ~TDPROBEform() override;

    QWidget *Panel1;
    QLabel *Image1, *Image2;
    QLabel *Label1, *Label2; // words
    QLabel *letL;            // the probe
    QWidget *Panel_fix;
    QLabel *FixL;
    QPushButton *DPROBEN;
    QPushButton *startb;
    QPlainTextEdit *Memo1;
    vesk::kit::TaskTimer *Timer2;
    QLabel *debuglabel;
    QPlainTextEdit *errorMemo;
    QPushButton *DACOnbtn, *DACoffbtn;

    // The settings panel: "Input Words", "Saved games", "Settings".
    QTabWidget *inputwordspanel;
    QWidget *wordsPage, *gamesPage, *settingsPage;
    QPlainTextEdit *Memo6;
    QPushButton *wordsbtnGItems0; // "Open imp sentence file"
    QPushButton *wordsbtnGItems1; // "Save"
    QTableWidget *DBGrid1;
    QPushButton *deletebtn;
    QButtonGroup *direction_rg;
    QCheckBox *showpicscb;
    QSlider *distance_tb, *size_tb;
    QLabel *statusL;
    QString dist_le = QStringLiteral("60");

    void startbClick();
    void DPROBENMouseDown(vesk::kit::MouseButton button);
    void Timer2Timer();
    void DBGrid1DblClick(int row);
    void deletebtnClick();
    void wordsbtnGItems0Click();
    void wordsbtnGItems1Click();
    void direction_rgClick(int index);
    void showpicscbClick();
    void distance_tbChange();
    void size_tbChange();
    void DACOnbtnClick();
    void DACoffbtnClick();
    void ErrorHandler(long code, int iteration);
    void experimenterAccess();

    // Read-only view of the engine, which is null whenever engine_ holds none.
    const vesk::dprobe::Engine *engine() const { return engine_.get(); }
    bool savedgame = false;
    int errornum = 0;

  protected:
    void FormShow() override;
    void FormClose() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;

  private:
    class Presenter;
    void buildControls();
    void buildPanel();
    void layoutForMode(int mode);
    void showInstructions(int mode);
    void fillSavedGames();
    void refreshStatus();
    void respondByKey(int code);
    void runEnded(const vesk::dprobe::Summary &summary);
    void savegame(const vesk::dprobe::Summary &summary);
    void keepLevel();
    void reportLabJack(const vesk::dprobe::Results &results);
    QString participantKey() const;
    bool readsJoystick() const;

    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::dprobe::Engine> engine_;
    // Held by value and non-copyable. Its destructor closes the device and SDL's joystick
    // subsystem when the form is destroyed.
    vesk::dprobe::Joystick joystick_;
    // Kept as qint64, the row-id type SummaryStore takes to load and remove a saved game.
    std::vector<qint64> gameRows_;
    vesk::dprobe::Stats loaded_;
    int mode_ = 0;
    int carriedLevel_ = 0;
    QString levelOwner_;
    bool joystickErrorShown_ = false;
};

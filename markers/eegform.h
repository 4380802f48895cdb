#pragma once
// Event-marker hardware: the form "EEGform". It owns every marker port for the life
// of the process; tasks send their markers through it (see taskmarkers.h), and the
// experimenter tries the ports by hand on its pages.
#include "app/vform.h"
#include "markers/joystickpoll.h"
#include "markers/markerports.h"
#include "markers/receiver.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QProgressBar;
namespace vesk::kit {
class TaskTimer;
}

class TEEGform : public VForm {
    Q_OBJECT
  public:
    explicit TEEGform(QWidget *parent = nullptr);
    ~TEEGform() override;

    // Write modes of writemoderadio.
    enum WriteMode { SingleBitOnOff = 0, AllPinsOnOff = 1, SingleBitSquare = 2, AllPinsSquare = 3 };

    // Port state and operations.
    // Installed as the ports tasks send through while this form exists.
    vesk::markers::MarkerPorts ports;
    // Pin flags of the LabJack marker; index 0 (pin 1) is the flag the form calls Bitarray.
    vesk::markers::PinFlags Bitarray{};
    int64_t Frequency = 0; // counter frequency, read when the form is shown

    // Pages: the marker settings and the bench.
    QTabWidget *PageControl1;
    QWidget *IOsettingsPage;
    QWidget *LabjackPage;
    QWidget *SyncPage;    // "Test Sync"
    QWidget *PlotPage;    // "Plot"
    QWidget *DevicesPage; // "Devices"
    QWidget *EEGPage;
    QWidget *CalibratePage;
    QWidget *TimingPage; // "Timing check"

    // IO settings page.
    QLineEdit *Edit1;              // COM port number (digits)
    QLineEdit *EEGedit;            // marker text
    RadioGroup *RadioGroup1;       // include CR LF: "Yes", "No"
    QLineEdit *parportaddressedit; // parallel address, "$378"
    QComboBox *ComboBox1;          // available parallel ports
    RadioGroup *OpenportRadioG;    // "Com", "Parallel", "Reset"
    QPushButton *Nportsetupbtn;    // "Setup com port"
    RadioGroup *writeportRadioG;   // "Com", "Parallel", "Reset"
    RadioGroup *closeportRgroup;   // "Com", "Parallel", "Reset"
    QPlainTextEdit *Memo1;         // IO log
    QLabel *StatusLabel;
    QLineEdit *PortoutEdit;   // "Portout Character"
    QPushButton *SendCharBtn; // "Send character"
    QPushButton *ReadComBtn;  // "Read from com port"

    // Labjack page.
    QPushButton *setlabjackbtn;
    QLineEdit *TickTotaledit;  // "Value"
    QLineEdit *durationLedit;  // toggle time (ms)
    QLineEdit *pinoffsetLedit; // pin offset
    RadioGroup *writemoderadio;
    QGroupBox *PinGroup; // "Nine pin Dsub input Brain vision connector"
    std::array<QCheckBox *, 9> PinBoxes{};
    QPlainTextEdit *errormemo; // LabJack log
    QLineEdit *intertrainLE;   // "Inter train Time (ms)"
    QPushButton *resetlabjackbtn, *dac0onbtn, *dac0offbtn, *multpinbtn, *multsquarebtn, *writevaluebtn,
        *timerbtn;
    RadioGroup *chainRadio; // "Write a chain of values seperated by Iner train"
    // Group "Pilot": the picture-and-marker timing chain.
    QLineEdit *pilotDurationEdit, *pilotLagEdit, *pilotOffsetEdit;
    RadioGroup *pilotTimerRadio, *pilotRefreshRadio, *pilotMarkersRadio;
    RadioGroup *picchainRadio; // "Show pic and send marker as  chain "
    QLabel *PicPanel;          // the timing picture

    // Test Sync page: the receiver.
    vesk::markers::SyncReceiver receiver;
    RadioGroup *ConnectionRadio; // "Serial", "Socket"
    QComboBox *SyncPortCombo, *BaudCombo;
    QCheckBox *DtrCheck, *RtsCheck;
    QLineEdit *HostEdit, *SocketPortEdit;
    QPushButton *ConnectBtn, *DisconnectBtn, *SendBtn, *SaveBtn, *ResetBtn;
    RadioGroup *ShowRadio; // "What to show"
    QComboBox *PhotoAxisCombo, *MarkerAxisCombo, *WindowCombo, *TimerIntCombo, *AnalogCombo;
    QLineEdit *FilenameEdit, *LogfileEdit;
    QPlainTextEdit *DataList, *LogList;
    QLabel *SyncStatus;
    vesk::kit::TaskTimer *PollTimer;

    // Plot page.
    QChartView *PhotoChartView, *MarkerChartView;
    QLineSeries *PhotoSeries, *MarkerSeries;
    QValueAxis *PhotoX, *PhotoY, *MarkerX, *MarkerY;

    // Devices page.
    QPushButton *JoyBtn;
    QPlainTextEdit *JoyList;
    QLabel *JoyStatus;
    vesk::kit::TaskTimer *JoyTimer;
    vesk::markers::JoystickPoll joystick;

    // Timing check page.
    RadioGroup *TimingPortRadio; // "None", "Serial", "Parallel", "Labjack"
    QPushButton *TimingCheckBtn;
    QProgressBar *TimingProgress;
    QPlainTextEdit *TimingMemo;

    // Handlers.
    void OpenportRadioGClick();
    void NportsetupbtnClick();
    void setlabjackbtnClick();
    void writeportRadioGClick();
    void closeportRgroupClick();
    // LabJack marker with the value in "Value"; false (logged) when it is not an integer.
    bool decitobit();
    void zudojacksquare();
    void ErrorHandler(long code, int iteration) { ports.ErrorHandler(code, iteration); }

    // Sets pin k's flag (1-8) and shows the value the flags encode in "Value".
    void setPinFlag(int pin, bool on);
    void clearPinFlags();
    int CalcValue() const { return vesk::markers::CalcValue(Bitarray); }
    // Copies the boxes tasks send with into the shared marker settings.
    void publishSettings();

  private:
    vesk::markers::MarkerPorts *previousPorts_ = nullptr;

  public:
    // Writes the marker text: 0 to the serial port, 1 to the parallel port; else nothing.
    void serialparallel(int whichport);

    // Bench handlers.
    void PinBoxClick(int pin, bool on);
    void resetlabjackbtnClick();
    void dacClick(bool on);
    void multpinbtnClick();
    void multsquarebtnClick();
    void writevaluebtnClick();
    void chainRadioClick();
    void timerbtnClick();
    void picchainRadioClick();
    void SendCharBtnClick();
    void ReadComBtnClick();
    void ConnectBtnClick();
    void DisconnectBtnClick();
    void SendBtnClick();
    void SaveBtnClick();
    void ResetBtnClick();
    void PollTimerTimer();
    void TimerIntChange();
    void applyPlotSettings();
    void JoyBtnClick();
    void JoyTimerTimer();
    void TimingCheckBtnClick();

    // Appends to the logs.
    void ioLog(const QString &line);
    void labjackLog(const QString &line);

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void buildIoPage();
    void buildLabjackPage();
    void buildBenchIo();
    void buildBenchLabjack();
    void buildSyncPage();
    void buildPlotPage();
    void buildDevicesPage();
    void buildTimingPage();
    void setConnectedControls(bool connected);
    void clearPlots();
    void writeTestChoice(int item);
    void printerTest();
    int intBox(QLineEdit *box, int fallback);
};

#pragma once
// Event-marker hardware: the form "EEGform". It owns every marker port for the life
// of the process; tasks send their markers through it (see taskmarkers.h), and the
// experimenter tries the ports by hand on its pages.
#include "app/vform.h"
#include "markers/markerports.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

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

    // Pages; the hardware bench adds its own beside these two.
    QTabWidget *PageControl1;
    QWidget *IOsettingsPage;
    QWidget *LabjackPage;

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

    // Labjack page.
    QPushButton *setlabjackbtn;
    QLineEdit *TickTotaledit;  // "Value"
    QLineEdit *durationLedit;  // toggle time (ms)
    QLineEdit *pinoffsetLedit; // pin offset
    RadioGroup *writemoderadio;
    QGroupBox *PinGroup; // "Nine pin Dsub input Brain vision connector"
    std::array<QCheckBox *, 9> PinBoxes{};
    QPlainTextEdit *errormemo; // LabJack log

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

    // Appends to the logs.
    void ioLog(const QString &line);
    void labjackLog(const QString &line);

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void buildIoPage();
    void buildLabjackPage();
};

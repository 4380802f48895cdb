#pragma once
// Feedback tone settings: the form "soundfrm". It holds the tone values for the
// attention-training game, recommends pitch factors from the current bias scores
// and plays a test tone. The game reads the values through settings().
#include "app/vform.h"
#include "tasks/attention/tonesettings.h"

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

class Tsoundfrm : public VForm {
    Q_OBJECT
  public:
    explicit Tsoundfrm(QWidget *parent = nullptr);

    QTabWidget *PageControl1; // "Test sounds", "When to play" ("Positive", "Negative"), "Set values"
    QLineEdit *freqedit;      // "Frequency (Hz)"
    QLineEdit *durationedt;   // "Duration (ms)"
    QLineEdit *possetedit, *negsetedit;
    RadioGroup *posbiasRgroup, *posbiaslevelRgroup, *negbiasRgroup, *negbiaslevelRgroup;
    QLabel *reclabel;
    QPushButton *Button1; // "Set value"
    QPushButton *Button2; // "Use values"
    QPushButton *playbtn; // "Play"

    void Button1Click();
    void Button2Click();
    void playbtnClick();

    // The game's current positive and negative bias scores.
    std::function<std::pair<double, double>()> biasScores;
    // The values as the game uses them; a box that does not hold a usable number
    // keeps its design value here.
    vesk::attention::ToneSettings settings() const;

  protected:
    void FormShow() override;

  private:
    void fillFactors();
};

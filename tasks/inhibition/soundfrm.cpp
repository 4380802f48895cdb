/*
 * Builds the "Sounds" form with three tabs: a test-tone page, a "When to play" page with Yes/No
 * groups for the positive and negative bias, and a "Set values" page with the recommended factor
 * boxes. FormShow starts the audio system and then fills the factor boxes from the scores
 * biasScores returns, using the test page's frequency as the base pitch. settings() is how the
 * game reads the form: it turns the boxes and groups into a ToneSettings, keeping design values
 * for boxes that do not parse.
 */
#include "tasks/inhibition/soundfrm.h"

#include "app/dialogs.h"
#include "app/kelpounit.h"
#include "markers/radiogroup.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using vesk::attention::ToneSettings;

namespace {
// The given text is the box's design value, such as 700 Hz and 200 ms on the test page and -40 for
// both factors.
QLineEdit *edit(QWidget *parent, const char *name, const QString &text) {
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
// A Yes/No group; settings() reads item index 0 as Yes and any other index as No.
RadioGroup *yesNo(QWidget *parent, const char *name, const QString &title) {
    return new RadioGroup(QLatin1String(name), title, {QStringLiteral("Yes"), QStringLiteral("No")}, 1,
                          parent);
}
} // namespace

Tsoundfrm::Tsoundfrm(QWidget *parent) : VForm(QStringLiteral("soundfrm"), QStringLiteral("Sounds"), parent) {
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // The pages are created without a parent; addTab makes the tab widget their owner.
    auto *test = new QWidget;
    auto *testLayout = new QFormLayout(test);
    freqedit = edit(test, "freqedit", QStringLiteral("700"));
    durationedt = edit(test, "durationedt", QStringLiteral("200"));
    testLayout->addRow(QStringLiteral("Frequency (Hz)"), freqedit);
    testLayout->addRow(QStringLiteral("Duration (ms)"), durationedt);
    playbtn = new QPushButton(QStringLiteral("Play"), test);
    playbtn->setObjectName(QStringLiteral("playbtn"));
    testLayout->addRow(playbtn);
    PageControl1->addTab(test, QStringLiteral("Test sounds"));

    auto *when = new QTabWidget;
    auto *pos = new QWidget;
    auto *posLayout = new QVBoxLayout(pos);
    posbiasRgroup = yesNo(pos, "posbiasRgroup", QStringLiteral("Sound on every trial?"));
    posbiaslevelRgroup = yesNo(pos, "posbiaslevelRgroup", QStringLiteral("Sound on level change? "));
    posLayout->addWidget(posbiasRgroup);
    posLayout->addWidget(posbiaslevelRgroup);
    when->addTab(pos, QStringLiteral("Positive"));
    auto *neg = new QWidget;
    auto *negLayout = new QVBoxLayout(neg);
    negbiasRgroup = yesNo(neg, "negbiasRgroup", QStringLiteral("Sound on every trial?"));
    negbiaslevelRgroup = yesNo(neg, "negbiaslevelRgroup", QStringLiteral("Sound on level change?"));
    negLayout->addWidget(negbiasRgroup);
    negLayout->addWidget(negbiaslevelRgroup);
    when->addTab(neg, QStringLiteral("Negative"));
    PageControl1->addTab(when, QStringLiteral("When to play"));

    auto *set = new QWidget;
    auto *setLayout = new QFormLayout(set);
    reclabel = new QLabel(set);
    reclabel->setObjectName(QStringLiteral("reclabel"));
    reclabel->setTextFormat(Qt::PlainText);
    setLayout->addRow(reclabel);
    possetedit = edit(set, "possetedit", QStringLiteral("-40"));
    negsetedit = edit(set, "negsetedit", QStringLiteral("-40"));
    setLayout->addRow(QStringLiteral("Positive"), possetedit);
    setLayout->addRow(QStringLiteral("Negative"), negsetedit);
    Button2 = new QPushButton(QStringLiteral("Use values"), set);
    Button2->setObjectName(QStringLiteral("Button2"));
    setLayout->addRow(Button2);
    PageControl1->addTab(set, QStringLiteral("Set values"));

    Button1 = new QPushButton(QStringLiteral("Set value"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(playbtn, &QPushButton::clicked, this, [this] { playbtnClick(); });
}

void Tsoundfrm::FormShow() {
    InitAudioSys();
    fillFactors();
}

void Tsoundfrm::fillFactors() {
    // Without a biasScores callback both scores count as 0, so neither box changes and the label
    // shows "-" twice.
    const auto [pos, neg] = biasScores ? biasScores() : std::pair<double, double>{0, 0};
    // The base pitch comes through settings(), so a frequency box that checkTone refuses gives the
    // ToneSettings default rather than the typed text.
    const double base = settings().frequency;
    // A score of 0 (or none yet) gives no factor: the boxes keep what they hold.
    const auto posFactor = vesk::attention::toneFactor(base, pos);
    const auto negFactor = vesk::attention::toneFactor(base, neg);
    if (posFactor) possetedit->setText(QString::number(*posFactor));
    if (negFactor) negsetedit->setText(QString::number(*negFactor));
    // A missing factor shows as "-" in the label while its box keeps its earlier value.
    const auto shown = [](const std::optional<int> &f) {
        return f ? QString::number(*f) : QStringLiteral("-");
    };
    reclabel->setText(QStringLiteral("Value to create above sound for your positive bias score  :  ") +
                      shown(posFactor) + QLatin1Char('\n') +
                      QStringLiteral("Value to create above sound for your negative bias score  :  ") +
                      shown(negFactor));
}

// Only hides the form; the values stay in the boxes for the next settings() call.
void Tsoundfrm::Button1Click() {
    hide();
}

// Recomputes the factors from the current scores and frequency, overwriting each box for which a
// factor exists.
void Tsoundfrm::Button2Click() {
    fillFactors();
}

void Tsoundfrm::playbtnClick() {
    double frequency = 0;
    int duration = 0;
    // checkTone returns an empty string and fills frequency and duration when both texts are
    // usable; otherwise its text is the message shown and nothing plays.
    const QString refused =
        vesk::attention::checkTone(freqedit->text(), durationedt->text(), &frequency, &duration);
    if (!refused.isEmpty()) {
        vesk::ui::ShowMessage(refused);
        return;
    }
    setEnabled(false); // played to the end before the dialog answers again
    CreatePureSineTone(frequency, duration, ToneSettings::kVolume);
    PlaySound();
    setEnabled(true);
}

ToneSettings Tsoundfrm::settings() const {
    ToneSettings s;
    double frequency = 0;
    int duration = 0;
    // Frequency and duration are taken together or not at all: one refused box leaves both at
    // their ToneSettings values.
    if (vesk::attention::checkTone(freqedit->text(), durationedt->text(), &frequency, &duration).isEmpty()) {
        s.frequency = frequency;
        s.durationMs = duration;
    }
    bool ok = false;
    if (const double v = possetedit->text().trimmed().toDouble(&ok); ok) s.posFactor = v;
    if (const double v = negsetedit->text().trimmed().toDouble(&ok); ok) s.negFactor = v;
    // Each group answers Yes only at index 0.
    s.posEveryTrial = posbiasRgroup->ItemIndex() == 0;
    s.posOnLevel = posbiaslevelRgroup->ItemIndex() == 0;
    s.negEveryTrial = negbiasRgroup->ItemIndex() == 0;
    s.negOnLevel = negbiaslevelRgroup->ItemIndex() == 0;
    return s;
}

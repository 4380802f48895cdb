#include "app/dialogs.h"
#include "app/kelpounit.h"
#include "markers/radiogroup.h"
#include "tasks/inhibition/soundfrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

using vesk::attention::ToneSettings;

namespace {

class SoundDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // No sound card here: SDL's dummy output plays the tone to its end in silence.
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
    Tsoundfrm form;
    vesk::ui::ScriptedDialogs dialogs;
};

} // namespace

// Factors from the bias scores: base / score, truncated; a score of 0 or none yet
// leaves the boxes as they are.
TEST_F(SoundDialog, FactorsFromTheBiasScores) {
    struct Case {
        const char *base;
        double pos, neg;
        const char *posFactor, *negFactor;
    };
    const Case cases[] = {
        {"700", 20, -14, "35", "-50"},
        {"700", 0, 3, "-40", "233"},
        {"700", NAN, 0, "-40", "-40"},
        {"1000", 7.5, 1e-12, "133", "-40"}, // a factor beyond a whole number is not shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.posFactor);
        form.freqedit->setText(QLatin1String(c.base));
        form.possetedit->setText(QStringLiteral("-40"));
        form.negsetedit->setText(QStringLiteral("-40"));
        form.biasScores = [&c] { return std::pair<double, double>{c.pos, c.neg}; };
        form.Button2->click();
        EXPECT_EQ(form.possetedit->text(), QLatin1String(c.posFactor));
        EXPECT_EQ(form.negsetedit->text(), QLatin1String(c.negFactor));
    }
    form.freqedit->setText(QStringLiteral("700"));
    form.biasScores = [] { return std::pair<double, double>{20, 0}; };
    form.show();
    EXPECT_EQ(form.reclabel->text(),
              QStringLiteral("Value to create above sound for your positive bias score  :  35\n"
                             "Value to create above sound for your negative bias score  :  -"));
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
}

// "Play" with the design values: 200 ms of a 700 Hz sine at volume 0.4, sample for sample.
TEST_F(SoundDialog, PlayMakesTheExactTestTone) {
    form.playbtn->click();
    EXPECT_TRUE(dialogs.log().empty());
    ASSERT_EQ(Samples.size(), 8820u);
    EXPECT_EQ(fmt.nSamplesPerSec, 44100u);
    for (size_t k : {size_t{0}, size_t{1}, size_t{15}, size_t{63}, size_t{4410}, size_t{8819}}) {
        const double expected =
            std::round(std::sin(2 * M_PI * 700 * (static_cast<double>(k) / 44100)) * 0.4 * 2147483647.0);
        EXPECT_NEAR(Samples[k], expected, 1.0) << k;
    }
    int32_t peak = 0;
    for (int32_t s : Samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.4 * 2147483647.0, 0.4 * 2147483647.0 * 1e-3);
}

// A duration or frequency that is not a sensible positive number is refused, and the
// game keeps the design values for it.
TEST_F(SoundDialog, UnusableDurationOrFrequencyIsRefused) {
    struct Case {
        const char *frequency, *duration;
    };
    const Case cases[] = {{"700", "0"},   {"700", "-5"}, {"700", "abc"},
                          {"700", "1e9"}, {"0", "200"},  {"x", "200"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " Hz, " + c.duration + " ms");
        Samples.assign(3, 7);
        dialogs.clear();
        form.freqedit->setText(QLatin1String(c.frequency));
        form.durationedt->setText(QLatin1String(c.duration));
        form.playbtn->click();
        ASSERT_EQ(dialogs.log().size(), 1u);
        EXPECT_EQ(Samples.size(), 3u) << "no tone was made";
        const ToneSettings s = form.settings();
        EXPECT_EQ(s.frequency, 700);
        EXPECT_EQ(s.durationMs, 200);
    }
    form.posbiasRgroup->setItemIndex(0);
    form.negbiaslevelRgroup->setItemIndex(0);
    const ToneSettings s = form.settings();
    EXPECT_TRUE(s.posEveryTrial);
    EXPECT_FALSE(s.posOnLevel);
    EXPECT_FALSE(s.negEveryTrial);
    EXPECT_TRUE(s.negOnLevel);
}

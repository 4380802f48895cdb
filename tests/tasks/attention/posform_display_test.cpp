// What a participant of the game sees, read from the pixels the form has drawn (the
// window's backing store, as the screen shows it) at the start of every wait, and
// what reaches the game from the keyboard.
#include "posformfixture.h"

#include "markers/radiogroup.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

using namespace vesk;
using namespace vesk::attention;
using vesk::test::PosformTest;

namespace {

// Colours of the elements, each its own (codes of the definition's colour fields).
const QColor kPanel(Qt::black);  // dispcolor 0
const QColor kFixation(Qt::red); // fixationcolor 3.24
const QColor kWord(0, 128, 0);   // wordcolor 4.20 (word and points)
const QColor kProbe(Qt::blue);   // probecolor 2.27 (letter probe)
const QColor kArrow(Qt::black);  // the arrow probe keeps the label's own colour
const QMap<QString, QString> kColours{
    {"dispcolor", "0"},    {"doboxes", "1"},       {"boxborder", "5"}, {"fixationcolor", "3.24"},
    {"wordcolor", "4.20"}, {"probecolor", "2.27"}, {"ttype", "1"}};

// The form's pixels as last drawn: the backing store the screen shows, not a fresh rendering.
QImage drawnPixels(QWidget *form) {
    return form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect placeOf(QWidget *form, QWidget *w) {
    return QRect(w->parentWidget()->mapTo(form, w->pos()), w->size());
}

// Pixels of exactly `colour` inside where `w` sits (hidden or not), a little inside
// its edges, and inside `within` when given (a box, for an element drawn in the
// panel's own colour).
int inkOf(const QImage &img, QWidget *form, QWidget *w, const QColor &colour, QWidget *within = nullptr) {
    QRect r = placeOf(form, w).adjusted(3, 3, -3, -3);
    if (within) r &= placeOf(form, within).adjusted(3, 3, -3, -3);
    const QRgb want = colour.rgb();
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

// Share of the stimulus panel's area showing the panel's own colour (0 when covered).
double panelShowing(const QImage &img, TPosform *f) {
    const QRect r = f->Panel1->geometry();
    int n = 0, all = 0;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); y += 4)
        for (int x = r.left(); x <= r.right() && x < img.width(); x += 4, ++all)
            n += (img.pixel(x, y) & 0xFFFFFF) == (kPanel.rgb() & 0xFFFFFF);
    return all ? static_cast<double>(n) / all : 0;
}

// One wait as the participant met it: its length and which elements were drawn.
struct Seen {
    int ms = 0;
    QString what; // "fix", "word:<text>", "probe", joined by "+", or "-" for nothing
    double panel = 0;
    bool matchesWidgets = false; // the drawn stimulus area equals a fresh rendering of the form
};

class PosformDisplayTest : public PosformTest {
  protected:
    void SetUp() override {
        PosformTest::SetUp();
        kit::TaskForm::waitObserver() = [this](kit::TaskForm &, int ms) { seen.push_back(look(ms)); };
    }
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        PosformTest::TearDown();
    }

    Seen look(int ms) const {
        const QImage img = drawnPixels(form);
        QStringList what;
        if (inkOf(img, form, form->FixL, kFixation) > 5) what << QStringLiteral("fix");
        if (inkOf(img, form, form->wordL, kWord) > 5) what << QStringLiteral("word:") + form->wordL->text();
        if (inkOf(img, form, form->starl3, kProbe) > 5) what << QStringLiteral("probe");
        Seen s;
        s.ms = ms;
        s.what = what.isEmpty() ? QStringLiteral("-") : what.join(QLatin1Char('+'));
        s.panel = panelShowing(img, form);
        const QRect area = form->Panel1->geometry();
        s.matchesWidgets = img.copy(area) == form->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        return s;
    }

    // A game of the definition's own trial list (list order), started from "New Game".
    void startGame(const QString &name, const QMap<QString, QString> &columns) {
        QMap<QString, QString> c = kColours;
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c[it.key()] = it.value();
        addDefinition(name, c);
        launch(name);
        // The participant meets the window once it is on screen (mapped): until then
        // nothing is drawn at all.
        for (int i = 0; i < 100 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(form->windowHandle()->isExposed());
        typeWords(demoWords());
        form->donebtn->click();
        form->usewordscheckb->setChecked(false); // the definition's trials
        form->choiceRGroup->button(1)->click();  // "New Game"
        ASSERT_TRUE(form->engine().state().playing) << form->lastStartMessage();
    }
    // Answers the current probe `ms` after it appeared; right or wrong.
    void answer(bool right, double ms = 300) {
        const int d = direction();
        key(form->ANSupdownbtn, (right ? d : 3 - d) == 1 ? Qt::Key_Left : Qt::Key_Right, ms);
    }
    QStringList whatWasSeen(size_t from = 0) const {
        QStringList out;
        for (size_t i = from; i < seen.size(); ++i)
            out << QStringLiteral("%1 %2").arg(seen[i].ms).arg(seen[i].what);
        return out;
    }

    std::vector<Seen> seen;
};

} // namespace

// A scripted trial sequence, wait by wait: the fixation, then the word, each alone;
// after an answer the probe is gone at once, the points (when there are any) are
// shown alone for PrimeD, then nothing until the next fixation. Every wait starts
// with the stimulus area drawn exactly as the widgets say.
TEST_F(PosformDisplayTest, EveryWaitStartsWithTheTrialsDisplayDrawn) {
    startGame(QStringLiteral("ANS"), {{"trials", "1,joy,1,1,1,1,100\n"  // reward, probe at the word
                                                 "2,fear,2,2,3,2,100\n" // no points
                                                 "3,lawn,3,1,2,1,100\n" // cost
                                                 "4,door,3,2,6,2,100"},
                                      {"Leaveon", "1"},
                                      {"end", "4"}});
    EXPECT_EQ(whatWasSeen(), (QStringList{"1250 fix", "500 word:joy"}));
    const QImage probeShown = drawnPixels(form);
    EXPECT_GT(inkOf(probeShown, form, form->starl3, kProbe), 5)
        << "the probe is on screen while the clock runs";

    seen.clear();
    answer(true);                                                                             // +3 points
    answer(true);                                                                             // no points
    answer(false);                                                                            // -1 point
    EXPECT_EQ(whatWasSeen(), (QStringList{"500 word:3", "450 -", "1250 fix", "500 word:fear", // after 1
                                          "450 -", "1250 fix", "500 word:lawn",               // after 2
                                          "500 word:-1", "450 -", "1250 fix", "500 word:door"}));
    for (const Seen &s : seen) {
        EXPECT_TRUE(s.matchesWidgets)
            << "stale pixels at the start of the " << s.ms << " ms wait (" << s.what.toStdString() << ")";
        EXPECT_GT(s.panel, 0.5) << "the stimulus panel is uncovered";
    }

    // The last answer (code 6: no points) ends the game without another wait.
    seen.clear();
    answer(true, 300);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(whatWasSeen(), QStringList{});
}

// Boxes during the game (breaks, the level-5 milestone and the others, break mode):
// once a box is answered the stimulus panel is uncovered again before the game goes
// on, the next trial is drawn where it can be seen, and the time a box stays open
// never counts as reaction time.
TEST_F(PosformDisplayTest, AfterEveryBoxTheGameIsVisibleAndBoxTimeIsNoReactionTime) {
    struct Box {
        QString text;
        bool instructionsShown; // the instruction panel was up while the box was
        size_t seenBefore;      // waits seen when the box came
    };
    std::vector<Box> boxes;
    const ui::Responder scripted = ui::setResponder([&](const ui::Request &r) {
        boxes.push_back({r.text, form->instPanel->isVisible(), seen.size()});
        clock->advanceMs(60000); // the participant reads for a minute
        return ui::Answer::ok();
    });
    startGame(QStringLiteral("ANS"),
              {{"ttype", "0"}, // arrows: the milestone texts go to the panel
               {"trials", QStringList(24, QStringLiteral("1,joy,1,1,1,1,100")).join('\n')},
               {"rlevelchange", "2"},
               {"clevelchange", "7"},
               {"break", "9"},
               {"end", "20"}});
    for (int t = 0; t < 20 && form->isVisible(); ++t) {
        if (t == 12) {
            key(form->ANSupdownbtn, Qt::Key_Space, 50); // break mode, with its box
            EXPECT_TRUE(form->engine().state().breakMode);
            key(form->ANSupdownbtn, Qt::Key_Space, 1000); // and back to the game
            ASSERT_FALSE(form->engine().state().breakMode);
            EXPECT_GT(inkOf(drawnPixels(form), form, form->StarL, kArrow, form->Shape1), 5)
                << "the probe is back";
        }
        answer(true);
    }
    ui::setResponder(scripted);
    EXPECT_FALSE(form->isVisible()) << "the game ran to its end";

    QStringList texts;
    for (const Box &b : boxes)
        texts << b.text.left(40);
    ASSERT_GE(boxes.size(), 4u) << texts.join(" | ").toStdString();
    bool levelFive = false;
    for (const Box &b : boxes) {
        SCOPED_TRACE(b.text.toStdString());
        if (b.text.contains(QLatin1String("reached level 5"))) {
            levelFive = true;
            EXPECT_TRUE(b.instructionsShown) << "the milestone's instructions are up with its box";
        }
        if (b.seenBefore >= seen.size()) continue; // the break-mode box: the trial goes on unredrawn
        const Seen &next = seen[b.seenBefore];
        EXPECT_GT(next.panel, 0.5) << "the stimulus panel is uncovered at the first wait after the box";
        EXPECT_TRUE(next.matchesWidgets);
    }
    EXPECT_TRUE(levelFive) << texts.join(" | ").toStdString();
    for (const Seen &s : seen) {
        if (s.ms >= 1250) {
            EXPECT_EQ(s.what, QStringLiteral("fix")) << "every fixation is seen";
        }
    }

    const QStringList lines = assessFaces().last().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 20);
    for (const QString &l : lines)
        EXPECT_EQ(l.split(',').value(27), QStringLiteral("300"))
            << "reaction time of " << l.left(3).toStdString();
}

// No key a participant may press during play reaches a control of the form: the
// arrows answer even when a word box or the choice group kept the focus, and no
// other key moves the choice group (Down on "New Game" never selects "New Set").
TEST_F(PosformDisplayTest, KeysDuringPlayNeverReachTheFormsControls) {
    startGame(QStringLiteral("ANS"),
              {{"trials", QStringList(30, QStringLiteral("1,joy,1,1,1,1,100")).join('\n')}});
    QWidget *newGame = form->choiceRGroup->button(1);
    QLineEdit *wordBox = form->wordEdits[0];
    const QString typed = wordBox->text();
    struct Case {
        QWidget *focus;
        int key;
        bool answers;
    };
    const Case cases[] = {{newGame, Qt::Key_Down, false},      {newGame, Qt::Key_Up, false},
                          {newGame, Qt::Key_Tab, false},       {newGame, Qt::Key_Return, false},
                          {newGame, Qt::Key_Left, true},       {newGame, Qt::Key_Right, true},
                          {wordBox, Qt::Key_Left, true},       {wordBox, Qt::Key_Slash, true},
                          {wordBox, Qt::Key_Backspace, false}, {wordBox, Qt::Key_A, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        const int before = form->engine().state().pi;
        key(c.focus, c.key);
        EXPECT_EQ(form->engine().state().pi, before + (c.answers ? 1 : 0));
        EXPECT_EQ(form->choiceRGroup->ItemIndex(), 1) << "the choice group stays on \"New Game\"";
    }
    EXPECT_EQ(wordBox->text(), typed);
    EXPECT_TRUE(dialogs.log().empty()) << "no \"New Set\" question, no box";
}

// The demo's instructions name the keys that answer, and each of them does.
TEST_F(PosformDisplayTest, DemoInstructionsNameTheKeysThatAnswer) {
    QFile file(QStringLiteral(VESK_SOURCE_DIR "/assets/demo/definitions/GENANSCA.def"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString def = QString::fromUtf8(file.readAll());
    const QString inst =
        def.section(QStringLiteral("inst = <<END\n"), 1).section(QStringLiteral("\nEND"), 0, 0);
    ASSERT_FALSE(inst.isEmpty());
    EXPECT_FALSE(inst.contains(QLatin1String("up arrow key")));
    EXPECT_FALSE(inst.contains(QLatin1String("down arrow key")));
    startGame(QStringLiteral("GENANSCA"),
              {{"trials", QStringList(10, QStringLiteral("1,joy,1,1,1,1,100")).join('\n')}, {"inst", inst}});
    const struct {
        const char *named;
        int key;
        int response;
    } keys[] = {{"left arrow key", Qt::Key_Left, 1},
                {"comma key", Qt::Key_Comma, 1},
                {"right arrow key", Qt::Key_Right, 2},
                {"slash key", Qt::Key_Slash, 2}};
    int trial = 0;
    for (const auto &k : keys) {
        SCOPED_TRACE(k.named);
        EXPECT_TRUE(inst.contains(QLatin1String(k.named)));
        key(form->ANSupdownbtn, k.key);
        ++trial;
        ASSERT_EQ(form->engine().state().pi, trial);
        EXPECT_EQ(form->engine().state().response, k.response);
    }
    for (int button : {1, 2}) {
        press(form->ANSupdownbtn, button);
        EXPECT_EQ(form->engine().state().response, button) << "mouse button " << button;
    }
    EXPECT_TRUE(inst.contains(QLatin1String("left mouse button")));
    EXPECT_TRUE(inst.contains(QLatin1String("right mouse button")));
}

/*
 * Drives the attention-training form from launch to the thanks form through the PosformTest
 * fixture. Each test adds a definition row, launches it as the hub would, types the fifteen words
 * and then clicks, presses or keys responses while the virtual clock moves forward. Results are
 * read back from the widgets, the engine's state, the scripted dialog log and the "faces" memo of
 * the assess rows. Order matters: the words and "Done" or the start call come before any trial,
 * and dialog answers are pushed before the click that asks for them.
 */
#include "posformfixture.h"

#include "app/settings.h"
#include "markers/radiogroup.h"
#include "tasks/attention/glyphfont.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace vesk;
using namespace vesk::attention;
using vesk::test::PosformTest;

namespace {
// Splits on any run of CR and LF characters and drops empty pieces, so "a\r\n\r\nb" gives two
// lines and a trailing newline adds none.
QStringList nonEmptyLines(const QString &text) {
    return text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}
} // namespace

// A short game from the hub's launch to the thanks form: words typed, "Done",
// "New Game", answers by mouse and by arrow key, one trial line per answer in the
// session record and the hub's memo.
TEST_F(PosformTest, ShortGameFromStartToThanksStoresOneLinePerTrial) {
    // "end" is 6, so the game ends after the six answers the loop below gives, and six stored
    // lines are expected.
    addDefinition(QStringLiteral("ANS"), {{"end", "6"}});
    launch(QStringLiteral("ANS"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Posform    ***  My Code  = :   124F9C      ***"));
    // A list holding one empty string: the assess row is written at launch, with an empty memo.
    ASSERT_EQ(assessFaces(), QStringList{QString()}) << "the session row exists before the first trial";

    QStringList words = demoWords();
    // A comma and a newline inside a word; the check below requires every memo line to still have
    // exactly seven comma-separated fields.
    words[0] = QStringLiteral("good, day\nbright"); // must not shift the fields of its lines
    typeWords(words);
    form->donebtn->click();
    const QStringList list = nonEmptyLines(form->Memo1->toPlainText());
    ASSERT_EQ(list.size(), 240);
    for (const QString &l : list)
        ASSERT_EQ(l.split(QLatin1Char(',')).size(), 7) << l;

    form->choiceRGroup->button(1)->click(); // "New Game"
    ASSERT_TRUE(form->engine().state().playing) << form->lastStartMessage();
    EXPECT_TRUE(form->ANSupdownbtn->isVisible());

    std::vector<int> answers;
    // Even trials answer with the mouse (the fixture maps 1 to the left button and 2 to the
    // right), odd trials with an arrow key. The isVisible guard stops the loop if the game closes
    // early.
    for (int t = 0; t < 6 && form->isVisible(); ++t) {
        const int d = direction();
        // Directions are 1 or 2, so 3 - d is the other one: d = 1 answers 2, and d = 2 answers 1.
        const int answer = t == 2 ? 3 - d : d; // the third answer is wrong
        answers.push_back(answer);
        if (t % 2 == 0)
            press(form->ANSupdownbtn, answer);
        else
            key(form->ANSupdownbtn, answer == 1 ? Qt::Key_Left : Qt::Key_Right);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Thanks->isVisible());

    const QStringList faces = assessFaces();
    ASSERT_EQ(faces.size(), 1);
    const QStringList lines = nonEmptyLines(faces[0]);
    ASSERT_EQ(lines.size(), 6);
    for (int t = 0; t < 6; ++t) {
        const QStringList f = lines[t].split(QLatin1Char(','));
        // Field layout of a stored trial: f[0] is the 1-based trial number, f[1..3] are the
        // fixture's sid, sida and session, f[6] is the definition name, f[14] is the given answer
        // and f[27] is the reaction time.
        ASSERT_EQ(f.size(), 79) << lines[t].toStdString();
        EXPECT_EQ(f[0], QString::number(t + 1));
        EXPECT_EQ(f.mid(1, 3), (QStringList{"12", "ABC", "3"}));
        EXPECT_EQ(f[6], QStringLiteral("ANS"));
        EXPECT_EQ(f[14], QString::number(answers[static_cast<size_t>(t)]));
        // Each press and key advances the virtual clock by the fixture's default of 300 ms, so
        // every trial reads 300.
        EXPECT_EQ(f[27], QStringLiteral("300")) << "reaction time from the clock's start";
    }
    // Every stored line must also appear verbatim in the hub's memo.
    const QString hubMemo = lessons->Memo1->toPlainText();
    for (const QString &l : lines)
        EXPECT_TRUE(hubMemo.contains(l)) << l;
}

// The four variants by whatexp: start and response controls, panel, and the frameless
// full-screen window of variant 4, which is gone again once the form closes.
TEST_F(PosformTest, VariantLayoutsAndFullScreenRestoredOnClose) {
    struct Case {
        int whatexp;
        const char *startControl;
        QSize panel;
        bool frameless;
        const char *trial; // a line the variant can run
    };
    // One case per whatexp, giving the start control, panel size and frame flag. The trial lines
    // carry 7, 9, 6 and 9 fields, which is the shape each variant accepts.
    const Case cases[] = {{1, "StartB", {856, 210}, false, "1,a,b,1,1,1,100"},
                          {2, "Astartbtn", {856, 210}, false, "1,a,b,c,1,x,1,x,100"},
                          {3, "choiceRGroup", {950, 380}, false, "1,a,1,1,1,1"},
                          {4, "Astartbtn", {856, 210}, true, "1,a,b,c,1,x,1,x,100"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.whatexp);
        const QString name = QStringLiteral("VAR%1").arg(c.whatexp);
        addDefinition(
            name, {{"whatexp", QString::number(c.whatexp)}, {"trials", c.trial}, {"inst", "first\nsecond"}});
        launch(name);
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(form->whatexp(), c.whatexp);
        // Exactly one of the three start controls is visible: the one named in the case.
        for (const char *control : {"StartB", "Astartbtn", "choiceRGroup"})
            EXPECT_EQ(form->findChild<QWidget *>(QLatin1String(control))->isVisible(),
                      qstrcmp(control, c.startControl) == 0)
                << control;
        EXPECT_EQ(form->Panel1->size(), c.panel);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless);
        if (c.whatexp == 2) {
            EXPECT_EQ(form->Aupdownbtn->text(), QStringLiteral("Left                      Right"));
        }
        if (c.whatexp == 3) {
            // The instructions are "first\nsecond", and variant 3 shows only "second".
            EXPECT_EQ(form->instmemo->toPlainText(), QStringLiteral("second"));
        }
        form->close();
        // The frameless flag is cleared on close, including for variant 4, which set it.
        EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(Thanks->isVisible());
        // Hiding the thanks form makes the next case's visibility check see a fresh showing.
        Thanks->hide();
    }
    // Four launches give four assess rows, including the launches whose games never started.
    EXPECT_EQ(assessFaces().size(), 4) << "one session row per showing";
}

// Showing again for the same participant keeps the caption single and the game's state.
TEST_F(PosformTest, ShowingAgainKeepsCaptionAndState) {
    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    // Starts the game through the slot, without clicking the button.
    form->ANSstartbtnClick();
    // A level of 7 is set directly, so it can be told apart from a fresh game's 0 after the form
    // is shown again.
    form->engine().mutableState().level = 7;
    form->close();
    launch(QStringLiteral("ANS"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Posform    ***  My Code  = :   124F9C      ***"));
    EXPECT_EQ(form->engine().state().level, 7);
    // A different sid on the sign-in form counts as another participant; the next showing resets
    // the engine state.
    Signin->sidhold->setText(QStringLiteral("13"));
    form->hide();
    launch(QStringLiteral("ANS"));
    EXPECT_EQ(form->engine().state().level, 0) << "another participant starts afresh";
}

// A response window of 0 is refused before anything is stored; one above 100 is used
// as 100 while the definition keeps what the experimenter entered.
TEST_F(PosformTest, ResponseWindowRefusedOrClampedWithoutRewritingTheDefinition) {
    // A respwindow of 0 must give a dialog naming both the field and the definition, and must
    // leave the assess table empty.
    addDefinition(QStringLiteral("ANSZERO"), {{"respwindow", "0"}});
    launch(QStringLiteral("ANSZERO"));
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("respwindow"))) << dialogs.texts().last();
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("ANSZERO")));
    EXPECT_TRUE(assessFaces().isEmpty()) << "no session row for a definition that cannot run";
    form->hide();

    addDefinition(QStringLiteral("ANSWIDE"), {{"respwindow", "150"}});
    launch(QStringLiteral("ANSWIDE"));
    // 150 is clamped to 100 in the engine's copy of the definition.
    EXPECT_EQ(form->engine().definition().respwindow, 100);
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    press(form->ANSupdownbtn, direction());
    // After a trial, the definition row is located again: respwindow still reads "150", as
    // entered, and rlevelchange reads "10".
    ASSERT_TRUE(findDefinition(QStringLiteral("ANSWIDE")));
    EXPECT_EQ(Definition().text(QStringLiteral("respwindow")), QStringLiteral("150"));
    EXPECT_EQ(Definition().text(QStringLiteral("rlevelchange")), QStringLiteral("10"));
}

// Staff numbers: one per role, keyed by the settings' secrets; a wrong number keeps the
// options locked, the right one unlocks them and the researcher picks the next trial.
TEST_F(PosformTest, StaffAccessNumbersAndUnlocking) {
    const QDate day(2026, 12, 13);
    // Numbers differ per role on the same day, repeat for the same inputs, and change when
    // experimenterSecret changes.
    EXPECT_NE(TPosform::staffNumber(1, day), TPosform::staffNumber(2, day));
    const int before = TPosform::staffNumber(1, day);
    EXPECT_EQ(TPosform::staffNumber(1, day), before) << "a derivation, not a draw";
    setSetting(QStringLiteral("attention/experimenterSecret"), QStringLiteral("another study"));
    EXPECT_NE(TPosform::staffNumber(1, day), before);

    addDefinition(QStringLiteral("ANS"));
    // The programme is set before launch, because the form reads it when shown.
    Signin->PROGt->setText(QStringLiteral("3002"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    EXPECT_FALSE(form->UIcheckb->isEnabled());

    // The pushed "99" answers the code prompt raised by choosing experimenter (button 1); a wrong
    // code leaves UIcheckb disabled.
    dialogs.push(ui::Answer::withText(QStringLiteral("99")));
    form->whichuserRgroup->button(1)->click();
    EXPECT_EQ(dialogs.texts().last(),
              QStringLiteral("Incorrect code, click participant to try again or to continue"));
    EXPECT_FALSE(form->UIcheckb->isEnabled());

    // The expected number uses today's date.
    const QString today = QString::number(TPosform::staffNumber(1, QDate::currentDate()));
    dialogs.push(ui::Answer::withText(today));
    form->whichuserRgroup->button(1)->click();
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Correct code, welcome Experimenter"));
    EXPECT_TRUE(form->UIcheckb->isEnabled());
    EXPECT_TRUE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->rtTab)));
    EXPECT_EQ(form->Researcher, 0);

    // Going back to participant (button 0) locks the options again.
    form->whichuserRgroup->button(0)->click();
    EXPECT_FALSE(form->UIcheckb->isEnabled());

    // The researcher role (button 2) rejects the experimenter's number, so Researcher stays 0.
    dialogs.push(ui::Answer::withText(today)); // the experimenter's number is not the researcher's
    form->whichuserRgroup->button(2)->click();
    EXPECT_EQ(form->Researcher, 0);
    // Three answers are queued in the order the form asks: the researcher's number, an OK for the
    // welcome, then 230 as the next trial.
    dialogs.push(ui::Answer::withText(QString::number(TPosform::staffNumber(2, QDate::currentDate()))));
    dialogs.push(ui::Answer::ok());
    dialogs.push(ui::Answer::withText(QStringLiteral("230")));
    form->whichuserRgroup->button(2)->click();
    EXPECT_EQ(form->Researcher, 1);
    EXPECT_EQ(dialogs.log().back().title,
              QStringLiteral("Hello reseacher, what trial do you want to be 0..240 Trials. "));
    // pi takes the chosen trial, 230.
    EXPECT_EQ(form->engine().state().pi, 230);
}

// "New Set" archives only once the game is exported: without an export the words and
// saved games stay; anything but "Yes" does nothing. Where the build has the game
// store, a written export resets the words, closes the form and deletes the saved games.
TEST_F(PosformTest, NewSetArchivesOnlyAfterTheExportIsWritten) {
#if __has_include("tasks/attention/gamestore.h")
    constexpr bool gameStore = true;
#else
    constexpr bool gameStore = false;
#endif
    auto summary = openTable(QStringLiteral("summary"));
    // One summary row, so that archiving can be seen as it drops to 0.
    ASSERT_TRUE(summary->append());
    summary->fieldByName(QStringLiteral("sid")).setInteger(12);
    summary->fieldByName(QStringLiteral("sida")).setString(QStringLiteral("ABC"));
    ASSERT_TRUE(summary->post());

    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    // Only the exact text "Yes" goes on; "No" and "YES" do nothing. For "Yes", cancelling the file
    // dialog (game store present) or having no store means the export is not written.
    for (const char *answer : {"No", "YES", "Yes"}) {
        SCOPED_TRACE(answer);
        dialogs.clear();
        dialogs.push(ui::Answer::withText(QLatin1String(answer)));
        const bool asked = qstrcmp(answer, "Yes") == 0;
        if (asked && gameStore) dialogs.push(ui::Answer::cancel()); // no file chosen for the export
        form->newsetbtn->click();
        // Words, visibility and the summary row are all unchanged after each refused attempt.
        EXPECT_EQ(form->wordEdits[0]->text(), QStringLiteral("happy"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(openTable(QStringLiteral("summary"))->recordCount(), 1);
        if (asked)
            EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("could not be exported")));
        else
            EXPECT_EQ(dialogs.log().size(), 1u);
    }
    if (!gameStore) return;

    const QString file = home.file(QStringLiteral("lastgame.cgm"));
    dialogs.push(ui::Answer::withText(QStringLiteral("Yes")));
    // The second answer supplies the export path, so the file is written and archiving proceeds.
    dialogs.push(ui::Answer::withText(file));
    form->newsetbtn->click();
    EXPECT_TRUE(QFileInfo::exists(file));
    // The words are reset to the default set, from "posw1" in the first box to "neutw5" in the
    // fifteenth.
    EXPECT_EQ(form->wordEdits[0]->text(), QStringLiteral("posw1"));
    EXPECT_EQ(form->wordEdits[14]->text(), QStringLiteral("neutw5"));
    EXPECT_FALSE(form->isVisible());
    // Archiving removed the summary row.
    EXPECT_EQ(openTable(QStringLiteral("summary"))->recordCount(), 0);
}

// Glyph codes stay what the game uses; they are drawn as shapes in an installed font.
TEST_F(PosformTest, GlyphCodesDrawnWithInstalledFonts) {
    struct Case {
        SymbolFont font;
        const char *codes;
        QString drawn;
    };
    // Arrows maps "h" to ↑ and "i" to ↓, and Shapes maps "u" and "n" to filled shapes. Letters
    // without a mapping, as in "EEFEE", come back unchanged.
    const Case cases[] = {
        {SymbolFont::Arrows, "h", QString(QChar(0x2191))},
        {SymbolFont::Arrows, "iihii", QString(2, QChar(0x2193)) + QChar(0x2191) + QString(2, QChar(0x2193))},
        {SymbolFont::Shapes, "u", QString(QChar(0x25C6))},
        {SymbolFont::Shapes, "n", QString(QChar(0x25A0))},
        {SymbolFont::Arrows, "EEFEE", QStringLiteral("EEFEE")}};
    for (const Case &c : cases)
        EXPECT_EQ(glyphText(c.font, QLatin1String(c.codes)), c.drawn) << c.codes;
    // Requested families resolve to installed ones.
    EXPECT_EQ(installedFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(installedFamily(QStringLiteral("Wingdings 3")), QStringLiteral("DejaVu Sans"));

    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    for (int t = 0; t < 4; ++t) {
        // Direction 1 shows code "h" and direction 2 shows "i", while the mask keeps "u". The
        // label stores the code and displays its glyph.
        const QString code = direction() == 1 ? QStringLiteral("h") : QStringLiteral("i");
        EXPECT_EQ(glyphCodes(form->StarL), code);
        EXPECT_EQ(form->StarL->text(), glyphText(SymbolFont::Arrows, code));
        EXPECT_EQ(glyphCodes(form->maskl), QStringLiteral("u"));
        press(form->ANSupdownbtn, direction());
    }
    EXPECT_EQ(QFontInfo(form->StarL->font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(form->FixL->font()).family(), QStringLiteral("Liberation Sans"));
}

// Colours and sizes from the definition's codes; the cross of an uninformative cue is silver.
TEST_F(PosformTest, DefinitionColoursAndFontSettings) {
    // A colour code with a fraction carries a point size: "2.36" gives colour 2 at 36 pt on
    // starl3, and "5.24" gives 24 pt on FixL. For "3.20", wordL takes colour 3 and XXXXL takes 20
    // pt.
    addDefinition(QStringLiteral("ANS"), {{"dispcolor", "0"},
                                          {"doboxes", "4"},
                                          {"boxborder", "3"},
                                          {"probecolor", "2.36"},
                                          {"fixationcolor", "5.24"},
                                          {"wordcolor", "3.20"}});
    launch(QStringLiteral("ANS"));
    // dispcolor 0 paints the panel black; doboxes and boxborder colour the box fill and border.
    EXPECT_EQ(form->Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form->Shape1->palette().color(QPalette::Window), colourFromCode(4).value());
    EXPECT_EQ(form->Shape2->palette().color(QPalette::WindowText), colourFromCode(3).value());
    EXPECT_EQ(form->starl3->palette().color(QPalette::WindowText), colourFromCode(2).value());
    EXPECT_EQ(form->starl3->font().pointSize(), 36);
    EXPECT_EQ(form->FixL->font().pointSize(), 24);
    EXPECT_EQ(form->wordL->palette().color(QPalette::WindowText), colourFromCode(3).value());
    EXPECT_EQ(form->XXXXL->font().pointSize(), 20);
}

// Words from and to a word file; the examples of a valence on a click on its group.
TEST_F(PosformTest, WordFilesAndExampleLists) {
    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    const QString path = home.file(QStringLiteral("words.txt"));
    // The pushed answer stands in as the file chosen in the save dialog; it is used again to
    // reopen.
    dialogs.push(ui::Answer::withText(path));
    form->wordsSaveB->click();
    // The boxes are overwritten before reopening, so the load has to restore every word.
    typeWords(QStringList(15, QStringLiteral("x")));
    dialogs.push(ui::Answer::withText(path));
    form->wordsOpenB->click();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(form->wordEdits[static_cast<size_t>(i)]->text(), demoWords()[i]);

    QFile shortFile(home.file(QStringLiteral("short.txt")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // A two-line file: the first word is longer than a box allows.
    shortFile.write("averyveryverylongword\nfear\n");
    shortFile.close();
    dialogs.push(ui::Answer::withText(shortFile.fileName()));
    form->wordsOpenB->click();
    // Words are cut to 15 characters ("averyveryverylo"), and boxes beyond the file's lines are
    // left empty.
    EXPECT_EQ(form->wordEdits[0]->text(), QStringLiteral("averyveryverylo"));
    EXPECT_EQ(form->wordEdits[14]->text(), QString());

    dialogs.clear();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A mouse press on the negative group box shows exactly one dialog, listing that valence's
    // examples.
    QApplication::sendEvent(form->negGroup, &click);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts()[0], exampleWordsMessage(Negative));
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("terrorist")));
}

// Programme-dependent captions, bias header, tabs and the word boxes of the bias type
// that the hub preset.
TEST_F(PosformTest, ProgrammeCaptionsHeadersAndWordBoxes) {
    struct Case {
        const char *programme;
        int biasType;
        const char *caption;
        bool leaderboard;
        bool neutralBiasShown;
        bool positiveBox, negativeBox, neutralBox;
    };
    // Programme 3062 with bias type 5 shows the leaderboard and only the negative box; 3003 with
    // type 6 shows only the positive box; 155 shows all three boxes and the neutral bias label.
    const Case cases[] = {
        {"155", 0, "Posform    ***  My Code  = :   124F9C      ***", false, true, true, true, true},
        {"3062", 5, "Posform    ****  TRAIN STUDY...      My bonus code  = :   124F9C      ***", true, false,
         false, true, false},
        {"3003", 6, "Posform    ***  My Code  = :   124F9C      ***", false, false, true, false, false},
    };
    addDefinition(QStringLiteral("ANS"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.programme);
        Signin->PROGt->setText(QLatin1String(c.programme));
        // The bias type is preset before launch, as the hub does.
        form->biastypeRbox->setItemIndex(c.biasType);
        launch(QStringLiteral("ANS"));
        EXPECT_EQ(form->windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->leaderTab)),
                  c.leaderboard);
        EXPECT_EQ(!form->nubiasL->isHidden(), c.neutralBiasShown);
        EXPECT_EQ(!form->posGroup->isHidden(), c.positiveBox);
        EXPECT_EQ(!form->negGroup->isHidden(), c.negativeBox);
        EXPECT_EQ(!form->neutGroup->isHidden(), c.neutralBox);
        form->hide();
    }
    // The header text does not depend on the programme that was shown last.
    EXPECT_EQ(form->biasheadL->text(), QStringLiteral("Level      Neg Bias        Pos Bias"));
}

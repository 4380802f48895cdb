#pragma once
// The attention-training form over a fresh study, with the forms it talks to
// (database, sign-in context, hub, thanks, sound dialog, marker form) put in place
// of the program's globals, every dialog answered by `dialogs` and time virtual.
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/session.h"
#include "attentiontesting.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/studyfixture.h"
#include "markers/eegform.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/posform.h"
#include "tasks/further/zuform.h"
#include "tasks/inhibition/soundfrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

namespace vesk::test {

class PosformTest : public StudyTest {
  protected:
    void SetUp() override {
        StudyTest::SetUp();
        if (HasFatalFailure()) return;
        dbform_.emplace(DBform, new TDBform());
        developer_.emplace(zuform, new Tzuform());
        hub_.emplace(lessons, new Tlessons());
        signin_.emplace(Signin, new TSignin());
        thanks_.emplace(Thanks, new TThanks());
        sound_.emplace(soundfrm, new Tsoundfrm());
        markerForm_.emplace(EEGform, new TEEGform());
        Session signedIn;
        signedIn.sid = QStringLiteral("12");
        signedIn.sida = QStringLiteral("ABC");
        signedIn.programme = 155;
        signedIn.session = 3;
        setSession(signedIn); // mirrored by the sign-in form's labels
        form_.emplace(posForm, new TPosform());
        form = posForm;
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
    }

    // A definition row of "EXP": the game defaults of attentiontesting.h, changed by `overrides`.
    void addDefinition(const QString &name, const QMap<QString, QString> &overrides = {}) {
        QMap<QString, QString> c = vesk::attention::test::gameColumns();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            c[it.key()] = it.value();
        db::Dataset &exp = definitions();
        ASSERT_TRUE(exp.append());
        exp.fieldByName(QStringLiteral("name")).setString(name);
        for (auto it = c.begin(); it != c.end(); ++it)
            exp.fieldByName(it.key()).setString(it.value());
        ASSERT_TRUE(exp.post());
    }
    // What the hub does: locate the definition, show the form.
    void launch(const QString &name) {
        ASSERT_TRUE(findDefinition(name));
        form->show();
    }
    void typeWords(const QStringList &words) {
        for (int i = 0; i < 15; ++i)
            form->wordEdits[static_cast<size_t>(i)]->setText(words.value(i));
    }
    static QStringList demoWords() {
        return {"happy", "love",  "peace", "joy",   "kiss",  "death", "fear", "pain",
                "war",   "shame", "chair", "table", "paper", "door",  "lawn"};
    }
    // A mouse press on a response button `ms` after now.
    void press(QWidget *button, int which, double ms = 300) {
        clock->advanceMs(ms);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                      which == 1 ? Qt::LeftButton : Qt::RightButton,
                      which == 1 ? Qt::LeftButton : Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }
    // A key press delivered to a control, as when that control has the focus.
    void key(QWidget *target, int k, double ms = 300, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        clock->advanceMs(ms);
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(target, &e);
    }
    int direction() const { return form->engine().state().fields.value(5).toInt(); }

    // The "faces" memo of every "assess" row.
    QStringList assessFaces() {
        auto t = openTable(QStringLiteral("assess"));
        QStringList out;
        for (t->first(); !t->eof(); t->next())
            out << t->fieldByName(QStringLiteral("faces")).asString();
        return out;
    }

    ScopedVirtualClock clock;
    ui::ScriptedDialogs dialogs;
    std::optional<GlobalForm<TDBform>> dbform_;
    std::optional<GlobalForm<Tzuform>> developer_;
    std::optional<GlobalForm<Tlessons>> hub_;
    std::optional<GlobalForm<TSignin>> signin_;
    std::optional<GlobalForm<TThanks>> thanks_;
    std::optional<GlobalForm<Tsoundfrm>> sound_;
    std::optional<GlobalForm<TEEGform>> markerForm_;
    std::optional<GlobalForm<TPosform>> form_;
    TPosform *form = nullptr;
};

} // namespace vesk::test

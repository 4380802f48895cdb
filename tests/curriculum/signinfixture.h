#pragma once
// The forms sign-in and staff access work with, made for one test and put in
// place of the program's global instances for its life.
#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/dbform.h"
#include "data/studyfixture.h"
#include "support/globalforms.h"
#include "tasks/further/zuform.h"

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <optional>

namespace vesk::test {

// A hub that records the participant context it finds when it is shown.
class RecordingHub : public Tlessons {
  public:
    QStringList contextWhenShown; // sidhold, sidahold, PROGt, userwhere

  protected:
    void FormShow() override {
        Tlessons::FormShow();
        contextWhenShown = {Signin->sidhold->text(), Signin->sidahold->text(), Signin->PROGt->text(),
                            Signin->userwhere->text()};
    }
};

// A fresh study with the database form, hub, developer form and a sign-in form
// over it; every dialog answered by `dialogs`.
class SigninTest : public StudyTest {
  protected:
    void SetUp() override {
        StudyTest::SetUp(); // the study exists before the database form opens it
        if (HasFatalFailure()) return;
        dbform_.emplace(DBform, new TDBform());
        developer_.emplace(zuform, new Tzuform());
        hub_.emplace(lessons, new RecordingHub());
        signin_.emplace(Signin, new TSignin());
        signin = &**signin_;
        hub = static_cast<RecordingHub *>(&**hub_);
        developer = &**developer_;
    }
    void TearDown() override {
        for (QWidget *w : std::initializer_list<QWidget *>{signin, hub, developer})
            if (w) w->hide();
    }
    // Registers through the form; returns whether the hub was reached.
    bool registerViaForm(const QString &c1, const QString &c2, const QString &site, const QString &program,
                         const QString &user, const QString &password) {
        signin->show();
        signin->NewUserBClick();
        signin->Code1E->setText(c1);
        signin->Code2E->setText(c2);
        signin->SiteE->setText(site);
        signin->PROGt->setText(program);
        signin->RegContinueBClick();
        signin->UsernameE->setText(user);
        signin->PasswordE->setText(password);
        signin->Password2E->setText(password);
        signin->OkayBClick();
        return hub->isVisible() && !signin->isVisible();
    }
    bool signInViaForm(const QString &user, const QString &password) {
        hub->hide();
        signin->show();
        signin->UsernameE->setText(user);
        signin->PasswordE->setText(password);
        signin->ContinueB->click();
        return hub->isVisible() && !signin->isVisible();
    }
    // A new sign-in form, as after a restart of the program.
    void restartSignin() {
        signin_.reset();
        signin_.emplace(Signin, new TSignin());
        signin = &**signin_;
    }
    int regsRows() { return openTable(QStringLiteral("regs"))->recordCount(); }

    ui::ScriptedDialogs dialogs;
    std::optional<GlobalForm<TDBform>> dbform_;
    std::optional<GlobalForm<Tzuform>> developer_;
    std::optional<GlobalForm<Tlessons>> hub_;
    std::optional<GlobalForm<TSignin>> signin_;
    TSignin *signin = nullptr;
    RecordingHub *hub = nullptr;
    Tzuform *developer = nullptr;
};

} // namespace vesk::test

#pragma once
// A fresh study with the program's forms: the global DBform points at this test's
// study, a participant can be added and signed in (the sign-in form's hidden
// context labels), definitions added, and every dialog is scripted.
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/session.h"
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/study.h"
#include "support/globalforms.h"
#include "support/testhome.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <memory>
#include <optional>

namespace vesk::test {

class HubTest : public HomeTest {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(vesk::db::createStudy(home.path(), &error)) << error.toStdString();
        forms_.emplace();                  // the database form on this test's study
        vesk::setSession(vesk::Session{}); // nobody signed in
        lessons->cusession = -1;
        lessons->showtab = 1;
        lessons->connectionTest = [] { return false; };
        Thanks->thnksuserwhere = 0;
        Thanks->endProgram = [this] { ++programEnds; };
    }
    void TearDown() override { forms_.reset(); }

    vesk::db::Dataset &regs() {
        vesk::db::Dataset &t = *DBform->ABSTable7;
        if (!t.isOpen()) t.open();
        return t;
    }

    // Adds a participant row (after the two reserved rows) and signs it in.
    void addParticipant(int sid, const QString &sida, int program,
                        const std::map<QString, QVariant> &fields = {}) {
        vesk::db::Dataset &t = regs();
        ASSERT_TRUE(t.append());
        t.fieldByName("sid").setInteger(sid);
        t.fieldByName("sida").setString(sida);
        t.fieldByName("tdate").setDateTime(QDateTime::currentDateTime());
        t.fieldByName("veskver").setFloat(15.56);
        t.fieldByName("username").setString(QStringLiteral("user%1").arg(sid));
        t.fieldByName("progt").setInteger(program);
        t.fieldByName("t1").setInteger(1);
        for (const auto &[name, value] : fields)
            t.fieldByName(name).setValue(value);
        ASSERT_TRUE(t.post());
        signIn(sid, sida, program);
    }
    // The participant signed in, as sign-in does: the session value, mirrored by the sign-in form.
    static void signIn(int sid, const QString &sida, int program) {
        vesk::Session s;
        s.sid = QString::number(sid);
        s.sida = sida;
        s.programme = program;
        s.session = vesk::session().session;
        vesk::setSession(s);
    }

    void addDefinition(const QString &name, const std::map<QString, QVariant> &fields = {}) {
        vesk::db::Dataset &exp = vesk::definitions();
        ASSERT_TRUE(exp.append());
        exp.fieldByName("name").setString(name);
        for (const auto &[column, value] : fields)
            exp.fieldByName(column).setValue(value);
        ASSERT_TRUE(exp.post());
    }

    // A column of the signed-in participant's row as stored on disk.
    QVariant storedRegs(const QString &column) {
        vesk::db::Database disk;
        disk.setFileName(home.file(QLatin1String(vesk::db::kMainFile)));
        disk.setPassword(vesk::db::databasePassword());
        EXPECT_TRUE(disk.connect());
        vesk::db::Dataset t;
        t.setDatabase(&disk);
        t.setTableName("regs");
        EXPECT_TRUE(t.open());
        EXPECT_TRUE(t.locate("sid", Signin->sidhold->text().toInt()));
        return t.fieldByName(column).value();
    }

    static QWidget *form(const char *name) { return vesk::hub::formByName(QLatin1String(name)); }
    static QString currentDefinition() { return vesk::Definition().name(); }

    int programEnds = 0;
    vesk::ui::ScriptedDialogs dialogs;

  private:
    std::optional<ProgramForms> forms_;
};

} // namespace vesk::test

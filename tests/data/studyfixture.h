#pragma once
// A fresh study (both databases, every table) in a fresh program folder, with
// its main database open, and every database message recorded instead of shown.
#include "app/dialogs.h"
#include "app/forms.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/study.h"
#include "support/globalforms.h"
#include "support/testhome.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace vesk::test {

// Collects database error messages for the life of the object.
class RecordedErrors {
  public:
    RecordedErrors() {
        previous_ = vesk::db::setErrorReporter(&record);
        messages().clear();
    }
    ~RecordedErrors() { vesk::db::setErrorReporter(previous_); }
    static QStringList &messages() {
        static QStringList m;
        return m;
    }

  private:
    static void record(const QString &m) { messages() << m; }
    vesk::db::ErrorReporter previous_;
};

// The global DBform pointed at a form of this test's study for the life of the object.
class StudyForm : public GlobalForm<TDBform> {
  public:
    StudyForm() : GlobalForm(DBform, new TDBform()) {}
    TDBform &form() { return **this; }
};

class StudyTest : public HomeTest {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(vesk::db::createStudy(home.path(), &error)) << error.toStdString();
        db.setFileName(home.file(QLatin1String(vesk::db::kMainFile)));
        db.setPassword(vesk::db::databasePassword());
        ASSERT_TRUE(db.connect()) << db.lastError().toStdString();
    }
    // A dataset on a table of the main database, opened.
    std::unique_ptr<vesk::db::Dataset> openTable(const QString &name) {
        auto t = std::make_unique<vesk::db::Dataset>();
        t->setDatabase(&db);
        t->setTableName(name);
        EXPECT_TRUE(t->open()) << name.toStdString();
        return t;
    }
    RecordedErrors errors;
    vesk::db::Database db;
};

} // namespace vesk::test

// The demo study carries the sentence table and the three interpretation-training
// definitions, each passing the task's checks.
#include "data/dataset.h"
#include "data/demostudy.h"
#include "data/study.h"
#include "support/testhome.h"
#include "tasks/interpretation/crtengine.h"
#include "tasks/interpretation/crtstore.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vesk;

// Each test here builds the demo study under home.path(), which comes from test::HomeTest.
class CrtDemo : public test::HomeTest {};

// Builds the demo study and opens its main database with the database password. Then it reads the
// CRT sentence table and checks that every sentence has text, both first options and a first
// question. Finally it checks the three named EXP definitions against crt::spec().
TEST_F(CrtDemo, SentencesAndDefinitionsArePlayable) {
    QString error;
    // error receives createDemoStudy's message, so a failed build prints the reason next to the
    // assertion.
    ASSERT_TRUE(db::createDemoStudy(home.path(), VESK_SOURCE_DIR "/assets/demo", &error))
        << error.toStdString();
    db::Database database;
    database.setFileName(QDir(home.path()).filePath(QLatin1String(db::kMainFile)));
    database.setPassword(db::databasePassword());
    ASSERT_TRUE(database.connect());
    db::Dataset crt;
    crt.setDatabase(&database);
    crt.setTableName("CRT");
    const std::vector<crt::Sentence> sentences = crt::readSentences(crt);
    ASSERT_GE(sentences.size(), 6u);
    for (const crt::Sentence &s : sentences) {
        EXPECT_FALSE(s.ambig.isEmpty()) << s.position;
        EXPECT_FALSE(s.opt1.isEmpty() || s.opt2.isEmpty()) << s.position;
        // value(0) yields an empty string on an empty list, so a sentence without any question
        // fails here rather than crashing.
        EXPECT_FALSE(s.questions.value(0).isEmpty()) << s.position;
    }
    // the default scenario numbers name demo sentences
    EXPECT_EQ(crt::Engine::canStart(sentences, crt::buildSelection({"1,2,3"})), crt::Engine::Start::Started);

    db::Dataset exp;
    exp.setDatabase(&database);
    exp.setTableName("EXP");
    ASSERT_TRUE(exp.open());
    // Each name must have a row in EXP; locate moves the dataset onto that row so fields(i) below
    // read it.
    for (const char *name : {"CRT", "CRTSPACT", "CRTSPPLC"}) {
        ASSERT_TRUE(exp.locate("name", QString::fromLatin1(name))) << name;
        QHash<QString, QString> columns;
        for (int i = 0; i < exp.fieldCount(); ++i)
            columns.insert(exp.fields(i).name(), exp.fields(i).asString());
        // The row's columns, keyed by field name, are checked against the CRT spec; message
        // explains any failure and integer() reads back checked values.
        const kit::Checked c = kit::check(kit::TaskDefinition(name, columns), crt::spec());
        EXPECT_TRUE(c.ok()) << name << ": " << c.message.toStdString();
        EXPECT_EQ(c.integer("whatisit"), crt::kSentenceFirst) << name;
    }
}

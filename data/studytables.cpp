/*
 * Builds the study shared by the program: one Database connection each for the main and media
 * files, and twenty Dataset and DataSource pairs. Each pair is bound by kTables to a table name
 * and one connection. Table n is kept at index n-1, so the header's accessor numbers match the
 * aliases ABSTable1 to ABSTable20. A global pointer, set with setStudy and read with study(),
 * gives every part of the program the same instance.
 */
#include "data/studytables.h"

#include "app/settings.h"
#include "data/database.h"
#include "data/runrecord.h"
#include "data/study.h"

#include <QFileInfo>

namespace vesk::db {
namespace {

struct TableSlot {
    const char *table;
    bool media; // in "zuodb.abs"
};
// Entry i becomes ABSTable(i+1). Names repeat on purpose by position: "summary" at 6 and 16, and
// "veskmedia" at 12 and 20, where only 20 lives in the media file, as does 14 "temp".
const TableSlot kTables[20] = {
    {"EXP", false},        {"assess", false},     {"Veskpic2", false},  {"VESK", false},
    {"CRT", false},        {"summary", false},    {"regs", false},      {"items", false},
    {"items2", false},     {"items3", false},     {"newq", false},      {"veskmedia", false},
    {"ocss", false},       {"temp", true},        {"vidrate", false},   {"summary", false},
    {"crtsummary", false}, {"aatsummary", false}, {"dpsummary", false}, {"veskmedia", true},
};

StudyTables *g_study = nullptr;

} // namespace

StudyTables::StudyTables(QObject *parent) : QObject(parent) {
    const QByteArray key = databasePassword();
    auto makeDatabase = [&](const char *name, const char *alias, const char *file) {
        auto *db = new Database(this);
        db->setObjectName(QLatin1String(name));
        db->setAlias(QLatin1String(alias));
        db->setFileName(vesk::homePath(QLatin1String(file)));
        db->setPassword(key);
        // Trial lines a crash left in the journal join their runs at once.
        if (QFileInfo::exists(db->fileName()) && db->connect()) foldTrialJournal(*db);
        return db;
    };
    main_ = makeDatabase("ABSDatabase1", "veskdb", kMainFile);
    media_ = makeDatabase("ABSDatabase2", "zuodb", kMediaFile);
    for (int i = 0; i < 20; ++i) {
        auto *t = new Dataset(this);
        t->setObjectName(QStringLiteral("ABSTable%1").arg(i + 1));
        t->setDatabase(kTables[i].media ? media_ : main_);
        t->setTableName(QLatin1String(kTables[i].table));
        tables_[static_cast<size_t>(i)] = t;
        auto *s = new DataSource(this);
        s->setObjectName(QStringLiteral("DataSource%1").arg(i + 1));
        s->setDataSet(t);
        sources_[static_cast<size_t>(i)] = s;
    }
    definitions().setExclusive(true);
}

StudyTables::~StudyTables() {
    // Clears the global only if it points here, so destroying an instance that was never installed
    // leaves the installed one in place.
    if (g_study == this) g_study = nullptr;
}

// The datasets are closed before their connections disconnect.
void StudyTables::close() {
    for (Dataset *t : tables_)
        t->close();
    main_->disconnect();
    media_->disconnect();
}

StudyTables *study() {
    return g_study;
}

// Nothing is owned. The previous pointer is returned so the caller can restore it.
StudyTables *setStudy(StudyTables *tables) {
    StudyTables *previous = g_study;
    g_study = tables;
    return previous;
}

} // namespace vesk::db

#pragma once
// The open study, reached by table name: both database connections and one
// dataset (with its data source) per table, as every part of the program shares
// them. Widget-free; the database form holds one and exposes its tables under
// their numbered aliases ABSTable1 ... ABSTable20.
//
//   vesk::db::study()->regs().locate(...)
#include "data/dataset.h"

#include <QObject>
#include <array>

namespace vesk::db {

class StudyTables : public QObject {
    Q_OBJECT
  public:
    // Connects "veskdb.abs" and "zuodb.abs" in the program folder (a missing file
    // is passed over; the first use of one of its tables says what is wrong) and
    // folds any trial journal a crash left behind.
    explicit StudyTables(QObject *parent = nullptr);
    ~StudyTables() override;

    Database &mainDatabase() { return *main_; }
    Database &mediaDatabase() { return *media_; }

    Dataset &definitions() { return *table(1); } // "EXP"
    Dataset &assess() { return *table(2); }
    Dataset &pictures() { return *table(3); } // "Veskpic2"
    Dataset &vesk() { return *table(4); }
    Dataset &crt() { return *table(5); }
    Dataset &summaryAny() { return *table(6); } // "summary"; table chosen at run time
    Dataset &regs() { return *table(7); }
    Dataset &items() { return *table(8); }
    Dataset &items2() { return *table(9); }
    Dataset &items3() { return *table(10); }
    Dataset &newq() { return *table(11); }
    Dataset &veskmedia() { return *table(12); }
    Dataset &ocss() { return *table(13); }
    Dataset &temp() { return *table(14); } // zuodb; table chosen at run time
    Dataset &vidrate() { return *table(15); }
    Dataset &summary() { return *table(16); }
    Dataset &crtsummary() { return *table(17); }
    Dataset &aatsummary() { return *table(18); }
    Dataset &dpsummary() { return *table(19); }
    Dataset &mediaVeskmedia() { return *table(20); } // zuodb "veskmedia"

    // By the number of its alias (1 ... 20).
    Dataset *table(int n) const { return tables_.at(static_cast<size_t>(n - 1)); }
    DataSource *source(int n) const { return sources_.at(static_cast<size_t>(n - 1)); }
    // Closes every table and both files (the WAL is folded back in).
    void close();

  private:
    Database *main_;
    Database *media_;
    std::array<Dataset *, 20> tables_{};
    std::array<DataSource *, 20> sources_{};
};

// The study of the running program (nullptr before one is open).
StudyTables *study();
// Installs one (not owned); returns the previous.
StudyTables *setStudy(StudyTables *tables);

} // namespace vesk::db

#pragma once
// Study database container: the form "DBform". It owns the two study database
// connections, one dataset per table with its data source, and the memo bound to
// the trial lines of the current run; every form reads and writes the tables
// through these shared objects. Its pages are the experimenter's picture store
// ("Abs db") and side-database tool ("Sqlite db").
#include "app/vform.h"
#include "data/dataset.h"
#include "data/dbcontrols.h"
#include "data/sidedb.h"
#include "data/studytables.h"

#include <QImage>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TDBform : public VForm {
    Q_OBJECT
  public:
    explicit TDBform(QWidget *parent = nullptr);
    ~TDBform() override;

    // The study by table name (its tables are the numbered aliases below).
    vesk::db::StudyTables &study() { return *study_; }

    // Connections: "veskdb" on "veskdb.abs", "zuodb" on "zuodb.abs".
    vesk::db::Database *ABSDatabase1;
    vesk::db::Database *ABSDatabase2;

    vesk::db::Dataset *ABSTable1;  // "EXP" (opened exclusively)
    vesk::db::Dataset *ABSTable2;  // "assess"
    vesk::db::Dataset *ABSTable3;  // "Veskpic2"
    vesk::db::Dataset *ABSTable4;  // "VESK"
    vesk::db::Dataset *ABSTable5;  // "CRT"
    vesk::db::Dataset *ABSTable6;  // "summary", table set at run time
    vesk::db::Dataset *ABSTable7;  // "regs"
    vesk::db::Dataset *ABSTable8;  // "items"
    vesk::db::Dataset *ABSTable9;  // "items2"
    vesk::db::Dataset *ABSTable10; // "items3"
    vesk::db::Dataset *ABSTable11; // "newq"
    vesk::db::Dataset *ABSTable12; // "veskmedia"
    vesk::db::Dataset *ABSTable13; // "ocss"
    vesk::db::Dataset *ABSTable14; // zuodb "temp", table set at run time
    vesk::db::Dataset *ABSTable15; // "vidrate"
    vesk::db::Dataset *ABSTable16; // "summary"
    vesk::db::Dataset *ABSTable17; // "crtsummary"
    vesk::db::Dataset *ABSTable18; // "aatsummary"
    vesk::db::Dataset *ABSTable19; // "dpsummary"
    vesk::db::Dataset *ABSTable20; // zuodb "veskmedia"

    vesk::db::DataSource *DataSource1, *DataSource2, *DataSource3, *DataSource4, *DataSource5, *DataSource6,
        *DataSource7, *DataSource8, *DataSource9, *DataSource10, *DataSource11, *DataSource12, *DataSource13,
        *DataSource14, *DataSource15, *DataSource16, *DataSource17, *DataSource18, *DataSource19,
        *DataSource20;

    // Bound to "faces" of the current "assess" row, without word wrap.
    vesk::db::DBMemo *DBMemo1;

    // ABSTable1 ... ABSTable20 and DataSource1 ... DataSource20 by number.
    vesk::db::Dataset *table(int n) const;
    vesk::db::DataSource *dataSource(int n) const;

    // Stores one picture file in "Veskpic2"; a failure is shown and the edit cancelled.
    bool LoadFileToDB(const QString &FilePath);
    // The stimulus picture named name, or a null image (no row, empty picture).
    QImage pictureByName(const QString &name);
    // Shows it in target, or clears target when there is none.
    bool showPicture(QLabel *target, const QString &name);

    // Sound mode of the side database's sounds (0 wait, 1 background, 2 loop),
    // set by the interpretation-training form.
    int sqliteSoundMode = 0;

    // "Abs db" page.
    QTabWidget *PageControl1;
    vesk::db::DBGrid *DBGrid1;
    QLabel *Image1;
    QPushButton *LoadImageB;
    QPushButton *DeleteImageB;
    QComboBox *ImageSizeCB;
    QComboBox *AutoStretchCB;
    QComboBox *AutoSizeCB;
    QListWidget *LoadedFilesLB;

    // "Sqlite db" page.
    QLineEdit *SqliteFileE;
    QComboBox *FileTypeCB;
    QPushButton *OpenSqliteB;
    QPushButton *PriorSqliteB;
    QPushButton *NextSqliteB;
    QLineEdit *SqlE;
    QPushButton *ExecSqlB;
    QPushButton *LoadImageSqliteB;
    QComboBox *ReplaceImageCB;
    QPushButton *GetFilesB;
    QPushButton *CommitB;
    QPushButton *BackupSqlB;
    QPushButton *DeleteDbB;
    QPlainTextEdit *StatementsM;
    QLabel *SqliteFilenameL;
    QLabel *SqliteIDL;
    QLabel *SqliteFnameL;
    QLabel *SqliteDescriptionL;
    QLabel *SqliteImage;

    // Handlers.
    void LoadImageBClick();
    void DeleteImageBClick();
    void ImageSizeCBChange();
    void AutoStretchCBChange();
    void AutoSizeCBChange();
    void ABSTable3AfterScroll();
    void OpenSqliteBClick();
    void PriorSqliteBClick();
    void NextSqliteBClick();
    void ExecSqlBClick();
    void LoadImageSqliteBClick();
    void GetFilesBClick();
    void CommitBClick();
    void BackupSqlBClick();
    void DeleteDbBClick();

    // Side database state, for the forms that play its sounds.
    vesk::db::SideDatabase &sideDatabase() { return side_; }
    const std::vector<vesk::db::SideDatabase::Row> &sqliteRows() const { return sideRows_; }
    int sqliteRowIndex() const { return sideIndex_; }
    vesk::db::SideDatabase::Kind sqliteKind() const;

  protected:
    void FormShow() override;

  private:
    vesk::db::StudyTables *study_ = nullptr;
    vesk::db::StudyTables *previousStudy_ = nullptr;
    void buildAbsPage(QWidget *page);
    void buildSqlitePage(QWidget *page);
    void showPreview(const QByteArray &jpeg);
    QString sqlitePath() const;
    void loadSqliteRows();
    void showSqliteRow();

    vesk::db::SideDatabase side_;
    std::vector<vesk::db::SideDatabase::Row> sideRows_;
    int sideIndex_ = -1;
    vesk::db::SideDatabase::Kind loadedKind_ = vesk::db::SideDatabase::Kind::Pictures;
    std::vector<vesk::db::SideDatabase::PendingFile> pending_;
    vesk::db::SideDatabase::Kind pendingKind_ = vesk::db::SideDatabase::Kind::Pictures;
};

#pragma once
// Developer workbench: the form "zuform". Developer mode is a flag of the session,
// set by the experimenter account's sign-in; this form is shown while it is on.
#include "app/vform.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class RadioGroup;
namespace vesk::db {
class Database;
class Dataset;
class DataSource;
class DBGrid;
class DBNavigator;
} // namespace vesk::db

class Tzuform : public VForm {
    Q_OBJECT
  public:
    explicit Tzuform(QWidget *parent = nullptr);
    ~Tzuform() override;

    // Shows the form (minimised) while developer mode is on, hides it otherwise.
    void followDeveloperMode();
    // Opens a web page in the system's browser; tests replace it.
    static std::function<bool(const QUrl &)> openUrl;

    QTabWidget *PageControl1;
    QLabel *IpLabel; // "Computer ip : "
    // "Blue cloud codes"
    QPlainTextEdit *NotesMemo;
    // "SQL"
    QPlainTextEdit *SQLMemo;
    QPushButton *MysqlBtn; // "Connect to mysql"
    // "Settings"
    RadioGroup *ProgramRadio; // "Choose program:"
    QPushButton *ConvertNumBtn, *ConvertStrBtn;
    QLineEdit *ConvertNumEdit, *ConvertStrEdit;
    // "Database"
    QListWidget *TableList;
    QLabel *SelectedTableL;
    vesk::db::DBGrid *DBGrid1;
    vesk::db::DBNavigator *DBNavigator1;
    QTableWidget *QueryGrid; // a query's result
    QPushButton *ExecSQLBtn, *OpenBtn, *GetSqlBtn, *SaveSqlBtn, *DropTableBtn, *InitBtn;
    QCheckBox *LiveCheck; // "Request Live"
    QLabel *DbStatusL;
    // "Vesk Web"
    QPushButton *ConnectServerBtn, *RefreshBtn, *VeskInfoBtn;
    QLabel *WebUrlL;
    // "Filelist"
    QPushButton *AnsBtn;
    QString OpenDialogFilter;
    // "Sounds"
    QLineEdit *FrequencyEdit;
    QPushButton *PlayBtn;
    // "Test functions"
    QPlainTextEdit *TestMemo;
    RadioGroup *TestRadio; // "Test Functions"
    // The float queue and list of the tests, room for 5 each, made when the form is shown.
    QList<float> testQueue, testList;

    // Handlers.
    void ProgramRadioClick();
    void ConvertNumBtnClick();
    void ConvertStrBtnClick();
    void InitBtnClick();
    void TableListClick();
    void DropTableBtnClick();
    void OpenBtnClick();
    void ExecSQLBtnClick();
    void GetSqlBtnClick();
    void SaveSqlBtnClick();
    void MysqlBtnClick();
    void ConnectServerBtnClick();
    void RefreshBtnClick();
    void AnsBtnClick();
    void PlayBtnClick();
    void TestRadioClick();

  protected:
    void FormShow() override;

  private:
    void buildPages();
    void showResult(const QStringList &columns, const std::vector<QVariantList> &rows);
    // A table of the study opened for editing in the grid.
    void showTable(vesk::db::Database &db, const QString &name);
    void lookUpAddress();
    std::unique_ptr<vesk::db::Dataset> table_;
    vesk::db::DataSource *source_ = nullptr;
    QUrl page_;
};

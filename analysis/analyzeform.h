/*
 * Declares Tanalyzeform, a VForm window that owns one AnalysisCore through core_ and keeps plain
 * pointers to its tab pages, lists, memos, charts and input fields. Public handlers take the
 * control events. The private build methods set up the pages, and the other private helpers carry
 * options into the core, parse and batch files, and show results, progress and server outcomes.
 * Every widget pointer starts null, and both ints start at -1.
 */
#pragma once
// Experimenter analysis: the form "analyzeform". Finds exported data files,
// routes their lines into per-task texts, summarises, plots and saves them;
// the work itself is done by AnalysisCore.
#include "analysis/analysiscore.h"
#include "analysis/serverdata.h"
#include "app/vform.h"

#include <array>
#include <memory>

// Only pointers to these Qt classes are held, so forward declarations are enough and their headers
// stay out of every file that includes this one.
class QButtonGroup;
class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class Tanalyzeform : public VForm {
    Q_OBJECT
  public:
    explicit Tanalyzeform(QWidget *parent = nullptr);
    ~Tanalyzeform() override;

    // Handlers, named after their controls.
    void dtyperadioClick();
    void getrawdatabtnClick();
    void FileListBox1Click();
    void FileListBox2Click();
    void parsebtnClick();
    void savebtnClick();
    void rawexportbtnClick();
    void savebidsbtnClick();
    void whattogetClick(int item);
    void findbtnClick();
    // "Show ERP" page and the "send emails" tab.
    void geterpdatabtnClick();
    void getfilebtnClick();
    void processemailsClick();

    vesk::analysis::DataType dataType() const;
    // Dereferences core_ without a check, so it may be called only while core_ holds a core.
    const vesk::analysis::AnalysisCore &core() const { return *core_; }
    // The list the batch works on: the second when "Get largest:" is "Yes".
    QStringList activeFiles() const;

  protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void buildStartPage(QWidget *page);
    void buildDataPages();
    void buildGraphPage(QWidget *page);
    void buildDefinitionsPage(QWidget *page);
    void buildServerPage(QWidget *page);
    void buildErpPage(QWidget *page);
    vesk::analysis::AnalysisOptions currentOptions() const;
    void prepareCore();
    void fileClicked(QListWidget *list);
    void parseFiles(const QStringList &files);
    void runBatch();
    void showResults();
    void setupCharts();
    void fillCharts();
    void showProgress(const vesk::analysis::Progress &p);
    void showServerOutcome(const vesk::analysis::ServerOutcome &o);
    bool radioYes(const QString &name) const;

    // The one member held through a smart pointer; it is destroyed with the form.
    std::unique_ptr<vesk::analysis::AnalysisCore> core_;
    QTabWidget *PageControl1 = nullptr;
    QGroupBox *dtyperadio = nullptr;
    QButtonGroup *dtypeGroup = nullptr;
    QButtonGroup *summaryTypeGroup = nullptr;
    QPushButton *getrawdatabtn = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QListWidget *FileListBox2 = nullptr;
    QListWidget *debuglist = nullptr;
    QPlainTextEdit *decodedmemo = nullptr;
    QListWidget *triallist = nullptr;
    // One slot for each Kind value, sized by kKindCount; the empty braces make every slot start
    // null.
    std::array<QPlainTextEdit *, vesk::analysis::kKindCount> dataMemos{};
    QPlainTextEdit *facesSummaryMemo = nullptr;
    QPlainTextEdit *wordsSummaryMemo = nullptr;
    QPlainTextEdit *ansSummaryMemo = nullptr;
    QTableWidget *refgrid = nullptr;
    // The empty braces start all three views null.
    std::array<QChartView *, 3> chartViews{};
    QLabel *idlabel = nullptr;
    QLineEdit *ServerEdit = nullptr;
    QLineEdit *UsernameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QListWidget *resultslist = nullptr;
    QPlainTextEdit *levelmemo = nullptr;
    QPlainTextEdit *filelistmemo = nullptr;
    QPlainTextEdit *maxlevelsmemo = nullptr;
    QPlainTextEdit *emaillistMemo = nullptr;
    QPlainTextEdit *topmemo = nullptr;
    QPlainTextEdit *resMemo = nullptr;
    QPlainTextEdit *bottommemo = nullptr;
    QLineEdit *ernsettingeb = nullptr;
    QLineEdit *removeeb = nullptr;
    QButtonGroup *csvFormatGroup = nullptr;
    QButtonGroup *removeFromNameGroup = nullptr;
    int chosenIndex = -1;
    int chartsType = -1;
};

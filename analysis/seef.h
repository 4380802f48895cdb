#pragma once
// Examination report: the form "seef". Opens a study database file chosen by the
// experimenter on a connection of its own, read-only, steps through its
// questionnaire records and shows the scale scores of analysis/examscores.h; the
// running program's own study stays in use. The "Exp data" page shows the
// current "assess" row's trial lines.
#include "analysis/examscores.h"
#include "app/vform.h"

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class Tseef : public VForm {
    Q_OBJECT
  public:
    explicit Tseef(QWidget *parent = nullptr);
    ~Tseef() override;

    // Tool buttons.
    QPushButton *OpenB;      // open a database
    QPushButton *NextB;      // next record
    QPushButton *PriorB;     // previous record
    QPushButton *SaveExpB;   // save the "Exp data" text
    QPushButton *SaveDbaseB; // "Save as dbase": the tables as comma-separated text

    QTabWidget *PageControl1;      // "Self report page 1", "Self report page 2", "Exp data"
    QLabel *SidL, *SidaL, *TdateL; // the current "items" record
    QPlainTextEdit *ExpMemo;       // "faces" of the current "assess" row
    // One read-only box per score, in the order of the score table, and its label.
    std::vector<QLineEdit *> ScoreEdits;
    std::vector<QLabel *> ScoreLabels;

    void OpenBClick();
    void NextBClick();
    void PriorBClick();
    void SaveExpBClick();
    void SaveDbaseBClick();

    // Opens a file (what "open" does after its dialog); false after one message.
    bool openFile(const QString &path);
    QString openedFile() const { return path_; }
    // The current record of "items", "items2", "items3" or "assess" (0 ... 3).
    vesk::analysis::exam::ExamRecord record(int table) const;

  protected:
    void FormClose() override;

  private:
    void closeFile();
    void showRecord();
    void clearScores();
    void move(int by);

    // "items", "items2", "items3", "assess" of the examined file, as read when opened.
    vesk::analysis::exam::ExamFile file_;
    QString path_;
    std::array<int, 4> rows_{}; // each table's current record, stepped on its own
};

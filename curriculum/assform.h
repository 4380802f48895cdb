#pragma once
// Session's assignment: the form "assform". The session's assignment text ("hw"
// of the content row) above a grid of the participant's thought record in
// "assess", with pick lists in its cells; rows are added by "Insert a row", and
// the record prints in landscape (to a printer or a PDF file).
#include "app/vform.h"
#include "curriculum/lessonfile.h"
#include "curriculum/thoughtrecord.h"

#include <memory>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolBar;

namespace vesk::db {
class Dataset;
}

class Tassform : public VForm {
    Q_OBJECT
  public:
    explicit Tassform(QWidget *parent = nullptr);
    ~Tassform() override;

    QToolBar *ToolBar1;
    QAction *PrintA;   // print the thought record
    QAction *PdfA;     // the same into a PDF file
    QAction *OpenZuoA; // "Open Zuo" (experimenter)
    QAction *PostZuoA; // post the edited assignment text (experimenter)
    QAction *FontA;    // "Change fonts" (experimenter)
    QPlainTextEdit *HwMemo;
    QTableView *DBGrid1;
    QPushButton *InsertB; // "Insert a row"
    QPushButton *ExitB;   // "Exit homework"

    void InsertBClick();
    void ExitBClick();
    // Prints the thought record; into `pdfPath` when one is given, else through
    // the print dialog. False when nothing was printed.
    bool PrintAClick(const QString &pdfPath = {});
    void PdfAClick();
    void OpenZuoAClick();
    void PostZuoAClick();
    void FontAClick();

    vesk::thoughtrecord::Model &record() { return *model_; }

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void showContent();
    void commitEditing();
    std::unique_ptr<vesk::db::Dataset> content_;
    vesk::thoughtrecord::Model *model_;
    vesk::lessonfile::LessonFile file_;
    int fileSid_ = 0;
    bool leaving_ = false;
};

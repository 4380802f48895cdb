#pragma once
// Experimenter scores: the form "EXPform". Free-recall scoring of the
// directed-forgetting lists (analysis/recallscore.h does the counting): the
// recalled words against a master list of the picture store, nine counts in a
// grid, and records appended to a results file; a page that lists the files of a
// folder by type.
#include "analysis/recallscore.h"
#include "app/vform.h"

class QAction;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeView;
class RadioGroup;

class TEXPform : public VForm {
    Q_OBJECT
  public:
    explicit TEXPform(QWidget *parent = nullptr);

    QMenuBar *MainMenu1;
    QAction *OpenA, *SaveA, *SaveAsA; // File menu: Open, Save, Save As
    QTabWidget *PageControl1;

    // Scoring page.
    RadioGroup *StudyRG;       // "Choose study"
    RadioGroup *ListRG;        // "A list seen" / "B list seen"
    RadioGroup *ConditionRG;   // "Choose condition"
    QComboBox *OrderCB;        // counterbalancing order
    QPlainTextEdit *WordsMemo; // "Enter words here"
    QPushButton *List1B, *List2B, *List3B;
    QTableWidget *ScoreGrid; // rows Remember, Forget, Test; columns Threat, Neutral, Positive
    QPushButton *ExitB;

    // "File Select" page.
    QTreeView *FolderTree;
    QListWidget *FileList;
    QComboBox *MaskCB;       // "Type of files to list"
    QPushButton *SaveNamesB; // "Click to save the filenames of this type"
    QPlainTextEdit *FileNamesMemo;

    void OpenClick();
    void SaveClick();
    void SaveAsClick();
    void ListBClick(int list);
    void ExitBClick();
    void MaskCBChange();
    void SaveNamesBClick();
    // Lists the files of `folder` that match the chosen type.
    void showFolder(const QString &folder);

    vesk::analysis::recall::ScoreSheet &sheet() { return sheet_; }
    QString wordsFile() const { return wordsFile_; }
    QString folder() const { return folder_; }

  protected:
    void FormClose() override;

  private:
    void saveRecord(const QString &caption);
    void showCounts();

    vesk::analysis::recall::ScoreSheet sheet_;
    QString wordsFile_;
    QString folder_;
    QFileSystemModel *folders_;
};

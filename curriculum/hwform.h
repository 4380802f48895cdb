#pragma once
// Homework review: the form "HWForm". Shows the session's homework review text
// ("hwr" of the content row) read-only; the toolbar leads back to the hub, and
// the experimenter loads the text from a lesson file, edits it and stores it.
#include "app/vform.h"
#include "curriculum/lessonfile.h"

#include <memory>

class QPlainTextEdit;
class QToolBar;
class QAction;

namespace vesk::db {
class Dataset;
}

class THWForm : public VForm {
    Q_OBJECT
  public:
    explicit THWForm(QWidget *parent = nullptr);
    ~THWForm() override;

    QToolBar *ToolBar1;
    QAction *BackA;    // back to the hub
    QAction *FontA;    // "Change font"
    QAction *GetZuoA;  // "Get Zuo" (experimenter)
    QAction *PostZuoA; // "Post Zuo" (experimenter)
    QPlainTextEdit *HWMemo;

    void BackAClick();
    void FontAClick();
    void GetZuoAClick();
    void PostZuoAClick();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void showContent();
    std::unique_ptr<vesk::db::Dataset> content_;
    vesk::lessonfile::LessonFile file_;
    int fileSid_ = 0;
};

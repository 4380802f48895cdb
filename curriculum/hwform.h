#pragma once
// Homework review: the form "HWForm". Shows the session's homework review text
// ("hwr" of the content row) read-only; the toolbar leads back to the hub.
#include "app/vform.h"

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
    QAction *BackA; // back to the hub
    QPlainTextEdit *HWMemo;

    void BackAClick();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    std::unique_ptr<vesk::db::Dataset> content_;
};

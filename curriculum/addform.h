#pragma once
// Session's additional information: the form "addform". The content row's
// "Addinfo" on the left; on the right a page downloaded from the study's address
// ("Get file from internet"), shown as rich text that loads nothing further.
#include "app/vform.h"

#include <QTextBrowser>
#include <memory>

class QAction;
class QPlainTextEdit;
class QToolBar;

namespace vesk::db {
class Dataset;
}

// Rich text that never fetches a resource (no images or style sheets from disk
// or network); links open in the system's browser.
class ClosedTextBrowser : public QTextBrowser {
  public:
    explicit ClosedTextBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
};

class Taddform : public VForm {
    Q_OBJECT
  public:
    explicit Taddform(QWidget *parent = nullptr);
    ~Taddform() override;

    QToolBar *ToolBar1;
    QAction *ExitA;    // back to the lesson screen
    QAction *FontA;    // "Change fonts"
    QAction *GetFileA; // "Get file from internet"
    QPlainTextEdit *AddinfoMemo;
    ClosedTextBrowser *WebPane;

    void ExitAClick();
    void GetFileAClick();
    void FontAClick();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    std::unique_ptr<vesk::db::Dataset> content_;
};

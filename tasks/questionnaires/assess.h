#pragma once
// Questionnaires: the form "Assess". One tab per scale of the battery, each item
// a row of choices; "Done" saves every answer into one "vidrate" row.
#include "app/vform.h"
#include "tasks/kit/taskrun.h"

#include <QDateTime>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vesk::db {
class Dataset;
}

class TAssess : public VForm {
    Q_OBJECT
  public:
    explicit TAssess(QWidget *parent = nullptr);
    ~TAssess() override;

    QTabWidget *PageControl1;
    QWidget *OLDASSESS;
    QPlainTextEdit *sassMemo; // the session text of the hidden "OLDASSESS" page
    QPushButton *continuebtn, *continue2btn, *continue3btn, *continue4btn;
    QPushButton *donebtn;  // on "PANAS"
    QPushButton *donebtn2; // on "COMPUTER USE"
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3;
    std::vector<QPlainTextEdit *> instructions; // one per page
    // groups[page][item]: the choices of one item (checked id = answer).
    std::vector<std::vector<QButtonGroup *>> groups;

    QWidget *page(const QString &name) const;
    void continuebtnClick();
    void continue2btnClick();
    void continue3btnClick();
    void continue4btnClick();
    void donebtnClick();
    void ToolButton1Click();
    void ToolButton2Click();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void showPage(const QString &name);
    bool saveAnswers();
    void advanceStage(int stage);
    std::unique_ptr<vesk::kit::TaskRun> run_;
    QDateTime shownAt_;
    bool saved_ = false;
};

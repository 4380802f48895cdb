#pragma once
// Staff access: the form "PasswordDlg". The hub sets whatodo and pvalue before it
// shows the dialog; pvalue selects the whatodo action, four fixed staff passwords
// (settings) open the analysis, symptom-assessment, database and marker forms.
#include "app/vform.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TPasswordDlg : public VForm {
    Q_OBJECT
  public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    // 1 results viewer, 2 save the hub's log, 3 reveal the hidden hub tabs.
    int whatodo = 1;
    QString pvalue;

    QLabel *Label1;
    QLineEdit *Password; // masked
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QGroupBox *RadioGroup1; // "Which page?"
    QRadioButton *Page1;
    QRadioButton *Page2;

    void OKBtnClick();
    void CancelBtnClick();

  protected:
    void FormShow() override;

  private:
    void saveHubLog();
};

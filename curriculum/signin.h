#pragma once
// Sign-in and registration: the main form. Closing it ends the program. Its hidden
// fields hold the signed-in participant's context that every task stamps on results.
#include "app/vform.h"

#include <QLabel>
#include <QLineEdit> // PROGt is also the programme box of the registration

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

// A field of the sign-in form that mirrors one item of the session value:
// setText through it changes the session (and so every reader of it); the form
// shows the session's value whenever the session changes.
template <class Base> class SessionField : public Base {
  public:
    using Write = void (*)(const QString &);
    SessionField(Write write, QWidget *parent) : Base(parent), write_(write) {}
    void setText(const QString &text) { write_(text); }
    void mirror(const QString &text) {
        if (Base::text() != text) Base::setText(text);
    }

  private:
    Write write_;
};

class TSignin : public VForm {
  public:
    explicit TSignin(QWidget *parent = nullptr);

    // Participant context (hidden), mirroring vesk::session().
    SessionField<QLabel> *sidhold;
    SessionField<QLabel> *sidahold;
    SessionField<QLineEdit> *PROGt; // programme number; also the programme box of the registration
    SessionField<QLabel> *userwhere;
    SessionField<QLabel> *Label1; // program version, stored by tasks as veskver

    // Welcome page.
    QMenuBar *MainMenu1;
    QMenu *HelpwithRegistration1;
    QAction *SendData1;
    QLabel *ProductL;
    QLabel *WelcomeL;
    QPushButton *NewUserB;
    QPushButton *ContinueB;
    QPushButton *ExitB;

    // Sign-in box: user name and password (and, when registering, the repeat).
    QGroupBox *GroupBox1;
    QLabel *UsernameL;
    QLineEdit *UsernameE;
    QLabel *PasswordL;
    QLineEdit *PasswordE;
    QLabel *Password2L;
    QLineEdit *Password2E;
    QPushButton *OkayB;
    QPushButton *UpdateB;

    // Registration code: two four-digit boxes, the site letters and PROGt.
    QLabel *RegCodeL;
    QLineEdit *Code1E;
    QLineEdit *Code2E;
    QLineEdit *SiteE;
    QPushButton *RegContinueB;

    void NewUserBClick();
    void RegContinueBClick();
    void OkayBClick();
    void ContinueBClick();
    void ExitBClick();
    void SendData1Click();

    // The "regs" row of the participant signed in or registered since the program
    // started (SQLite rowid), 0 when nobody has.
    qint64 signedInRowId() const { return signedInRow_; }

  protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void layoutByWidth();
    void showSigninBox(bool registering);
    // Sets the context, switches experimenter mode, shows the hub, hides this form.
    void enterHub(const QString &sid, const QString &sida, const QString &program, const QString &where,
                  qint64 rowId, bool experimenter);
    void warnAboutResolution();

    qint64 signedInRow_ = 0;
    bool registering_ = false;
};

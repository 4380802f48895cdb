#pragma once
// Sign-in and registration: the main form. Closing it ends the program. Its hidden
// fields hold the signed-in participant's context that every task stamps on results.
#include "app/vform.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit> // PROGt is also the programme box of the registration
#include <vector>

class QAction;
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

// A group box whose caption wraps inside the box (a plain group-box title is one
// line and is cut at the box's edge). title() and setTitle() work on the caption.
class CaptionBox : public QGroupBox {
  public:
    explicit CaptionBox(const QString &caption, QWidget *parent);
    QString title() const { return caption_->text(); }
    void setTitle(const QString &caption);
    QLabel *captionLabel() const { return caption_; }
    // Height the wrapped caption takes at the box's width.
    int captionHeight() const;
    // Where the box's own controls start, below the caption.
    int contentTop() const { return kMargin + captionHeight() + kMargin; }
    static constexpr int kMargin = 10;

  private:
    QLabel *caption_;
};

class TSignin : public VForm {
    Q_OBJECT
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
    CaptionBox *GroupBox1;
    QLabel *UsernameL;
    QLineEdit *UsernameE;
    QLabel *PasswordL;
    QLineEdit *PasswordE;
    QLabel *Password2L;
    QLineEdit *Password2E;
    QPushButton *OkayB;
    QPushButton *UpdateB;

    // Registration code: two four-digit boxes, the site letters and PROGt, each
    // with a short label; "Back" returns to the sign-in step.
    QLabel *RegCodeL;
    QLabel *CodeL;
    QLabel *SiteL;
    QLabel *ProgL;
    QLineEdit *Code1E;
    QLineEdit *Code2E;
    QLineEdit *SiteE;
    QPushButton *RegContinueB;
    QPushButton *BackB;

    void NewUserBClick();
    void RegContinueBClick();
    void OkayBClick();
    void ContinueBClick();
    void ExitBClick();
    void SendData1Click();
    void BackBClick();

    // The "regs" row of the participant signed in or registered since the program
    // started (SQLite rowid), 0 when nobody has.
    qint64 signedInRowId() const { return signedInRow_; }

  protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    std::vector<QWidget *> registrationWidgets() const;
    void layoutByWidth();
    void layoutBox();
    void setBoxCaption(const QString &caption);
    void showWelcome();
    void showHints();
    void warnAboutStandardSecrets();
    void showSigninBox(bool registering);
    // Sets the context, switches experimenter mode, shows the hub, hides this form.
    void enterHub(const QString &sid, const QString &sida, const QString &program, const QString &where,
                  qint64 rowId, bool experimenter);
    void warnAboutResolution();

    qint64 signedInRow_ = 0;
    bool registering_ = false;
};

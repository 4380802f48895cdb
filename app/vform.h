#pragma once
// Base of every screen: a top-level window created once at start-up and then only
// shown and hidden. objectName is the instance name, the title its caption.
#include <QWidget>
#include <functional>

class VForm : public QWidget {
    Q_OBJECT
  public:
    VForm(const QString &instanceName, const QString &caption, QWidget *parent = nullptr);
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    // Hides this form and shows another one in its place.
    void handOver(QWidget *next);

    // Makes the form fit inside the available area of the screen it is shown on
    // and centres it there (a form is never larger than its screen).
    void fitOnScreen();
    // Moves the controls that were centred in a form of size before to the centre
    // of one of size now; the others stay where they are.
    void keepCentred(const QSize &before, const QSize &now);
    // Whether shown forms are fitted and centred on their screen and keep their
    // centred controls centred on resize: on every platform with a screen a
    // participant sees (not on the offscreen platform of the tests, whose forms
    // keep the sizes the tests give them).
    static bool placesWindows();

    // Where a form that has no controls yet (a screen still to be built) leads
    // back to: such a form gets one button, "Back to the hub", when it is shown.
    static void setShellReturn(std::function<QWidget *()> target);

  protected:
    // Handlers with the names the forms use; the base calls them from Qt's events.
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormClose() {}
    virtual void FormActivate() {}

    // Every form opens whole and centred on its screen (unless full screen,
    // maximised or minimised; see placesWindows).
    void setVisible(bool visible) override;
    // A form resized by the participant keeps the controls that were centred in it
    // centred (forms that lay themselves out on resize do so afterwards).
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
};

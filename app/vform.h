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

    // Where a form that has no controls yet (a screen still to be built) leads
    // back to: such a form gets one button, "Back to the hub", when it is shown.
    static void setShellReturn(std::function<QWidget *()> target);

  protected:
    // Handlers with the names the forms use; the base calls them from Qt's events.
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormClose() {}
    virtual void FormActivate() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
};

#pragma once
// Experiment definition editor: the form "Expdialform". Every box is bound to a
// column of the current "EXP" row (DBform->ABSTable1), which this form opens when
// it is created and keeps open; the navigator moves, inserts, deletes, posts and
// cancels. The settings pages are built from the table in expeditorfields.h.
#include "app/vform.h"

#include <QDialog>
#include <QMap>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

namespace vesk::db {
class Dataset;
class DataSource;
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
} // namespace vesk::db

// The font choice of "Font setting": a size and one of the colour codes.
class FontSettingDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FontSettingDialog(QWidget *parent = nullptr);
    void setChoice(int pointSize, const QColor &colour);
    int pointSize() const;
    QColor colour() const;

    QSpinBox *sizeSpin;
    QComboBox *colourCombo; // the colour codes 0 ... 5 in order
};

class TExpdialform : public VForm {
    Q_OBJECT
  public:
    explicit TExpdialform(QWidget *parent = nullptr);

    // Toolbar.
    vesk::db::DBEdit *DBEdit1;           // name
    vesk::db::DBNavigator *DBNavigator1; // over "EXP"
    vesk::db::DBComboBox *DBComboBox1;   // read-only, sorted names; choosing one moves there

    QTabWidget *PageControl1; // Introduction, Settings, Trials, ... Setup grid
    QPlainTextEdit *HelpMemo;
    QTabWidget *SettingsPages;
    vesk::db::DBEdit *trialsLEdit;
    vesk::db::DBMemo *trialsMemo;
    vesk::db::DBMemo *instMemo;
    vesk::db::DBMemo *debriefMemo;
    vesk::db::DBMemo *infoMemo;

    // "Idiographic data": the signed-in participant's "regs" row.
    QTabWidget *IdioPages;
    vesk::db::DBMemo *wmwordsMemo;
    vesk::db::DBMemo *wmsecondMemo;
    vesk::db::DBMemo *impMemo;
    vesk::db::DBMemo *dpMemo;
    vesk::db::DBCheckBox *HaveWMCheck;
    vesk::db::DBCheckBox *HaveIMPCheck;
    vesk::db::DBCheckBox *HaveDPCheck;

    vesk::db::DBGrid *SetupGrid; // read-only, every "EXP" row, passwords left out

    // "Font setting" on the Display page.
    QGroupBox *FontSettingRG;
    QButtonGroup *FontSettingButtons; // ids 0 ... 6: Reset, Display, Box, Box border, Probe, Fixation, Word

    // The box bound to an "EXP" column on the settings pages (nullptr if none).
    vesk::db::DBEdit *editFor(const QString &column) const { return edits_.value(column); }
    // The label block of each settings group, in page order.
    const QList<QLabel *> &settingsLabels() const { return labels_; }

    void FontSettingRGClick(int index);

    // Stores what was typed on the idiographic page into the participant's row;
    // false (reported once) when it cannot be stored.
    bool postParticipant();

  protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *buildSettingsPage(int pageIndex);
    QWidget *buildIdiographicPage();
    void showSignedInParticipant();

    // The idiographic page's own cursor on "regs": bound to the signed-in
    // participant's row by identity, whatever moves the shared cursor.
    vesk::db::Dataset *participantRegs_ = nullptr;
    vesk::db::DataSource *participantSource_ = nullptr;
    qint64 participantRow_ = 0;

    QMap<QString, vesk::db::DBEdit *> edits_;
    QList<QLabel *> labels_;
};

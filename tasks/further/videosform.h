#pragma once
// Video memory survey: the form "Videosform". The experimenter enters the
// settings, loads the lists of a training set and runs the survey: videos one
// after another, each followed by its question box, with a protocol file per
// participant in the program folder.
#include "app/vform.h"
#include "tasks/further/videossurvey.h"

#include <QFile>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVideoSink;

class TVideosform : public VForm {
    Q_OBJECT
  public:
    explicit TVideosform(QWidget *parent = nullptr);
    ~TVideosform() override;

    QLineEdit *nameE, *numberE, *phaseE, *listintE, *itemintE;
    QComboBox *setRG;      // "Training set"
    QComboBox *trainingRG; // "Training"
    QListWidget *VideoLB, *QfileLB, *QLB;
    QPlainTextEdit *instMemo;
    QLabel *fileL;  // the current video's file name
    QLabel *videoL; // where the video is drawn
    QVideoSink *sink;
    QPushButton *setupB, *beginB, *loadB, *runB;

    void setupBClick();
    void beginBClick();
    void loadBClick();
    void runBClick();
    vesk::videos::Settings settings() const;

  protected:
    void FormClose() override;

  private:
    class Presenter;
    void showSetup(bool on);
    std::unique_ptr<Presenter> presenter_;
    QFile protocol_;
    bool ran_ = false;
};

#pragma once
// Today's lesson: the form "Lesson". Showing it starts the participant's
// "vidrate" row for the session; "Press to begin" lists the media lessons of the
// second database, and the one chosen is recorded and its video played from the
// database bytes (no file); "Press when finished" leads to the video rating.
#include "app/vform.h"

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QVideoSink;

namespace vesk::db {
class Dataset;
}

class TLesson : public VForm {
    Q_OBJECT
  public:
    explicit TLesson(QWidget *parent = nullptr);
    ~TLesson() override;

    QToolBar *ToolBar1;
    QAction *ExitA; // "Exit this lesson"
    QPlainTextEdit *LessonMemo;
    QPushButton *BeginB;    // "Press to begin"
    QListWidget *ZuoList;   // the media lessons
    QPushButton *FinishedB; // "Press when finished"
    QPushButton *AddInfoB;  // "Additional information"
    QLabel *VideoL;         // the video's frames

    void BeginBClick();
    void ZuoListClick(const QString &table);
    void FinishedBClick();
    void ExitAClick();
    void AddInfoBClick();
    // The "vidrate" row of this showing (0 when none could be stored).
    qint64 vidrateRow() const { return vidrateRow_; }

  protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void stopVideo();
    std::unique_ptr<vesk::db::Dataset> content_;
    std::unique_ptr<vesk::db::Dataset> vidrate_;
    QVideoSink *sink_;
    qint64 vidrateRow_ = 0;
};

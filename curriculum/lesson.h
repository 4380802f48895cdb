#pragma once
// Today's lesson: the form "Lesson". Showing it starts the participant's
// "vidrate" row for the session; "Press to begin" lists the media lessons of the
// second database, and the one chosen is recorded and its video played from the
// database bytes (no file); "Press when finished" leads to the video rating.
// "Options" offers the condition list that launches a training task. The
// experimenter's toolbar makes, fills, plays and clears media lessons and loads
// a lesson file from the study server.
#include "app/vform.h"
#include "curriculum/lessonfile.h"

#include <memory>

class QAction;
class QGroupBox;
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
    QAction *ExitA;       // "Exit this lesson"
    QAction *NewZuoA;     // "New Zuo"
    QAction *LoadVideoA;  // "Load video"
    QAction *LoadTextA;   // "Load text in the ZUO"
    QAction *PlayZuoA;    // "Play Zuo"
    QAction *ClearBlobsA; // "Clear Blobs"
    QAction *PostCloseA;  // "Post Changes and close"
    QAction *LoadNetA;    // "Load from internet"
    QPlainTextEdit *LessonMemo;
    QPushButton *BeginB;    // "Press to begin"
    QListWidget *ZuoList;   // the media lessons
    QPushButton *FinishedB; // "Press when finished"
    QPushButton *AddInfoB;  // "Additional information"
    QPushButton *OptionsB;  // "Options"
    QGroupBox *ConditionG;  // "What is the condition number?"
    QListWidget *ConditionList;
    QLabel *VideoL; // the video's frames

    // What a click in the lesson list does.
    enum WhatToDo { DeleteTable = 1, LoadVideo = 2, Play = 3, EditText = 4 };
    int whattodo = Play;

    void BeginBClick();
    void ZuoListClick(const QString &table);
    void FinishedBClick();
    void ExitAClick();
    void AddInfoBClick();
    // The additional-information screen hands back: the lesson goes on where it was.
    void returnFromAddinfo();
    void OptionsBClick();
    // Position 1-46 of the condition list.
    void ConditionListClick(int position);
    void NewZuoAClick();
    void LoadVideoAClick();
    void LoadTextAClick();
    void PlayZuoAClick();
    void ClearBlobsAClick();
    void PostCloseAClick();
    void LoadNetAClick();
    void LessonMemoClick();

    // The "vidrate" row of this showing (0 when none could be stored).
    qint64 vidrateRow() const { return vidrateRow_; }
    // The lesson file loaded from the server, while it is current.
    const vesk::lessonfile::LessonFile &lessonFile() const { return file_; }

  protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void listTables(int what, bool leaveOutFirst);
    void playZuo(const QString &table);
    void loadVideo(const QString &table);
    void editText(const QString &table);
    void clearTable(const QString &table);
    void showStudyContent();
    void stopVideo();
    std::unique_ptr<vesk::db::Dataset> content_;
    std::unique_ptr<vesk::db::Dataset> vidrate_;
    QVideoSink *sink_;
    qint64 vidrateRow_ = 0;
    bool inAddinfo_ = false;       // left for the additional information
    bool backFromAddinfo_ = false; // the next showing continues this lesson
    QString editTable_;            // the media lesson whose text is being edited
    vesk::lessonfile::LessonFile file_;
};

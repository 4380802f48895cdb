#pragma once
// Letter-imagery task: the form "Imageform", built on the task kit.
#include "tasks/further/imageengine.h"
#include "tasks/kit/taskform.h"

#include <QByteArray>
#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;

namespace vesk::db {
class DBGrid;
class DBNavigator;
class DataSource;
} // namespace vesk::db

// One painted grid of the task.
class ImageGrid : public QWidget {
  public:
    explicit ImageGrid(QWidget *parent = nullptr);
    void setContent(const vesk::image::GridContent &content);
    const vesk::image::GridContent &content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    vesk::image::GridContent content_;
};

class TImageform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    static constexpr int kStudyGrids = 16;

    explicit TImageform(QWidget *parent = nullptr);
    ~TImageform() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartNumB; // "START numbers"
    QPushButton *StartLetB; // "START letters"
    QPushButton *StartWrdB; // "START words"
    QPushButton *ContinueB;
    RadioGroup *TaskTypeRG; // "Imagery", "Perception"
    QLabel *ReadyL;
    QLabel *CueL;
    QLabel *StarL;
    ImageGrid *TestGrid;
    std::array<ImageGrid *, kStudyGrids> StudyGrids{};
    std::array<QLabel *, kStudyGrids> StudyLabels{};
    QPushButton *YesNoB;
    // The media layout.
    QWidget *MediaPanel;
    vesk::db::DBGrid *MediaGrid;
    vesk::db::DBNavigator *MediaNav;
    QPushButton *LoadB;
    QPushButton *PlayB;

    void StartNumBClick();
    void StartLetBClick();
    void StartWrdBClick();
    void ContinueBClick();
    void YesNoBMouseUp(vesk::kit::MouseButton button);
    void LoadBClick();
    void PlayBClick();

    const vesk::image::Engine *engine() const { return engine_.get(); }
    // The media table that "Load" fills and word trials play from.
    static vesk::db::Dataset *mediaTable();

  protected:
    void FormShow() override;
    void TaskLeft() override;
    void TaskBegun() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    class Presenter;
    void placeControls();
    void studyDisplay(const char *characters, int perRow);
    void beginStudy(QPushButton *launched);
    bool playWord(const QString &word);
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::image::Engine> engine_;
    QPushButton *launched_ = nullptr;
    vesk::db::DataSource *boundSource_ = nullptr;
    QByteArray playing_; // the sound being played, held until the next one
};

#include "curriculum/lesson.h"

#include "app/forms.h"
#include "curriculum/addform.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/runrecord.h"
#include "tasks/further/vidrateform.h"
#include "tasks/kit/mediaplayer.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesk;

TLesson::TLesson(QWidget *parent)
    : VForm(QStringLiteral("Lesson"), QStringLiteral("Today's lesson"), parent),
      content_(std::make_unique<db::Dataset>()), vidrate_(std::make_unique<db::Dataset>()),
      sink_(new QVideoSink(this)) {
    resize(1100, 800);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ExitA = ToolBar1->addAction(QStringLiteral("Exit this lesson"));
    ExitA->setObjectName(QStringLiteral("ExitA"));
    ToolBar1->setGeometry(0, 0, 1100, 32);
    BeginB = new QPushButton(QStringLiteral("Press to begin"), this);
    BeginB->setObjectName(QStringLiteral("BeginB"));
    BeginB->setGeometry(20, 60, 200, 40);
    FinishedB = new QPushButton(QStringLiteral("Press when finished"), this);
    FinishedB->setObjectName(QStringLiteral("FinishedB"));
    FinishedB->setGeometry(240, 60, 200, 40);
    FinishedB->hide();
    AddInfoB = new QPushButton(QStringLiteral("Additional information"), this);
    AddInfoB->setObjectName(QStringLiteral("AddInfoB"));
    AddInfoB->setGeometry(460, 60, 200, 40);
    ZuoList = new QListWidget(this);
    ZuoList->setObjectName(QStringLiteral("ZuoList"));
    ZuoList->setGeometry(20, 110, 200, 80);
    ZuoList->hide();
    LessonMemo = new QPlainTextEdit(this);
    LessonMemo->setObjectName(QStringLiteral("LessonMemo"));
    LessonMemo->setReadOnly(true);
    VideoL = new QLabel(this);
    VideoL->setObjectName(QStringLiteral("VideoL"));
    VideoL->setAlignment(Qt::AlignCenter);
    VideoL->hide();
    connect(sink_, &QVideoSink::videoFrameChanged, VideoL, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            VideoL->setPixmap(QPixmap::fromImage(image).scaled(VideoL->size(), Qt::KeepAspectRatio));
    });
    connect(ExitA, &QAction::triggered, this, &TLesson::ExitAClick);
    connect(BeginB, &QPushButton::clicked, this, &TLesson::BeginBClick);
    connect(FinishedB, &QPushButton::clicked, this, &TLesson::FinishedBClick);
    connect(AddInfoB, &QPushButton::clicked, this, &TLesson::AddInfoBClick);
    connect(ZuoList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ZuoListClick(item->text()); });
}

TLesson::~TLesson() = default;

void TLesson::resizeEvent(QResizeEvent *event) {
    VForm::resizeEvent(event);
    // The text 200 pixels from the top, as high as the form less 340.
    const int textHeight = std::max(100, height() - 340);
    LessonMemo->setGeometry(20, 200, width() / 2 - 30, textHeight);
    VideoL->setGeometry(width() / 2 + 10, 200, width() / 2 - 30, textHeight);
}

void TLesson::FormShow() {
    LessonMemo->show();
    ZuoList->hide();
    FinishedB->hide();
    const int cusession = lessons ? lessons->cusession : -1;
    const int program = lessons ? lessons->program() : 0;
    const bool found = lessonrow::openContent(*content_, cusession, program, true);
    LessonMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("info")).asString() : QString());

    // The session's video-rating row, completed by the rating form.
    vidrateRow_ = 0;
    if (!DBform || !DBform->ABSDatabase1->isConnected()) return;
    vidrate_->close();
    vidrate_->setDatabase(DBform->ABSDatabase1);
    vidrate_->setTableName(QStringLiteral("vidrate"));
    if (!vidrate_->open() || !vidrate_->insert()) return;
    const db::RunContext who = db::RunContext::current();
    vidrate_->fieldByName(QStringLiteral("sid")).setValue(who.sid);
    vidrate_->fieldByName(QStringLiteral("sida")).setString(who.sida);
    vidrate_->fieldByName(QStringLiteral("session")).setInteger(cusession);
    vidrate_->fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    vidrate_->fieldByName(QStringLiteral("veskver")).setValue(who.veskver);
    vidrate_->fieldByName(QStringLiteral("progt")).setInteger(program);
    if (vidrate_->post()) vidrateRow_ = vidrate_->rowId();
}

void TLesson::BeginBClick() {
    ZuoList->clear();
    if (DBform && DBform->ABSDatabase2->isConnected()) ZuoList->addItems(DBform->ABSDatabase2->tableNames());
    ZuoList->show();
}

void TLesson::ZuoListClick(const QString &table) {
    if (!DBform || !DBform->ABSDatabase2->tableExists(table)) return;
    if (vidrateRow_ && vidrate_->gotoRowId(vidrateRow_)) {
        vidrate_->fieldByName(QStringLiteral("whivid")).setString(table);
        vidrate_->post();
    }
    FinishedB->show();
    db::Dataset zuo;
    zuo.setDatabase(DBform->ABSDatabase2);
    zuo.setTableName(table);
    if (!zuo.open() || !zuo.first()) return;
    if (zuo.findField(QStringLiteral("info")))
        LessonMemo->setPlainText(zuo.fieldByName(QStringLiteral("info")).asString());
    const QByteArray video = zuo.findField(QStringLiteral("infob"))
                                 ? zuo.fieldByName(QStringLiteral("infob")).asBytes()
                                 : QByteArray();
    if (video.isEmpty()) return; // a lesson without a video plays nothing
    stopVideo();
    VideoL->show();
    kit::media().play({video, table + QStringLiteral(".mp4"), kit::PlayMode::Background, sink_});
}

void TLesson::stopVideo() {
    if (kit::media().playing()) kit::media().stop();
}

void TLesson::FinishedBClick() {
    stopVideo();
    handOver(vidrateform ? static_cast<QWidget *>(vidrateform) : static_cast<QWidget *>(lessons));
}

void TLesson::ExitAClick() {
    stopVideo();
    handOver(lessons);
}

void TLesson::AddInfoBClick() {
    handOver(addform);
}

void TLesson::FormClose() {
    stopVideo();
    if (lessons && !lessons->isVisible()) lessons->show();
}

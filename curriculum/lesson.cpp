/*
 * Runs the day's lesson. It shows the session's "info" text and lets the user pick a lesson table
 * from the second database, then plays that table's text and stored video into a label through a
 * video sink. At each fresh showing it inserts a "vidrate" row into the first database and later
 * records in it which table was played. The same table list serves the experimenter's actions:
 * whattodo decides whether a click plays, loads a video into, edits the text of or clears that
 * table. An options panel launches condition tasks, and leaving through Additional information
 * sets flags so that coming back keeps the current state.
 */
#include "curriculum/lesson.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/placement.h"
#include "app/settings.h"
#include "curriculum/addform.h"
#include "curriculum/addformdownload.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/lessontools.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/runrecord.h"
#include "tasks/further/vidrateform.h"
#include "tasks/kit/mediaplayer.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesk;

namespace {

QAction *toolAction(QToolBar *bar, const char *name, const QString &text) {
    QAction *a = bar->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

// The lesson tables live in the second database. This returns nullptr when there is no DBform or
// it is not connected, and callers test for that before listing or creating tables.
db::Database *zuodb() {
    return DBform && DBform->ABSDatabase2->isConnected() ? DBform->ABSDatabase2 : nullptr;
}

} // namespace

TLesson::TLesson(QWidget *parent)
    : VForm(QStringLiteral("Lesson"), QStringLiteral("Today's lesson"), parent),
      content_(std::make_unique<db::Dataset>()), vidrate_(std::make_unique<db::Dataset>()),
      sink_(new QVideoSink(this)) {
    resize(1100, 800);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ExitA = toolAction(ToolBar1, "ExitA", QStringLiteral("Exit this lesson"));
    NewZuoA = toolAction(ToolBar1, "NewZuoA", QStringLiteral("New Zuo"));
    LoadVideoA = toolAction(ToolBar1, "LoadVideoA", QStringLiteral("Load video"));
    LoadTextA = toolAction(ToolBar1, "LoadTextA", QStringLiteral("Load text in the ZUO"));
    PlayZuoA = toolAction(ToolBar1, "PlayZuoA", QStringLiteral("Play Zuo"));
    ClearBlobsA = toolAction(ToolBar1, "ClearBlobsA", QStringLiteral("Clear Blobs"));
    PostCloseA = toolAction(ToolBar1, "PostCloseA", QStringLiteral("Post Changes and close"));
    LoadNetA = toolAction(ToolBar1, "LoadNetA", QStringLiteral("Load from internet"));
    ToolBar1->setGeometry(0, 0, 1100, 32);
    // The toolbar is placed by hand, so its width has to be refreshed on every resize.
    placeOnResize(this, [this] { ToolBar1->resize(width(), ToolBar1->height()); }); // as wide as the form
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
    OptionsB = new QPushButton(QStringLiteral("Options"), this);
    OptionsB->setObjectName(QStringLiteral("OptionsB"));
    OptionsB->setGeometry(680, 60, 120, 40);
    ZuoList = new QListWidget(this);
    ZuoList->setObjectName(QStringLiteral("ZuoList"));
    ZuoList->setGeometry(20, 110, 200, 80);
    ZuoList->hide();
    ConditionG = new QGroupBox(QStringLiteral("What is the condition number?"), this);
    ConditionG->setObjectName(QStringLiteral("ConditionG"));
    ConditionG->setGeometry(820, 40, 260, 150);
    auto *conditionLayout = new QVBoxLayout(ConditionG);
    ConditionList = new QListWidget(ConditionG);
    ConditionList->setObjectName(QStringLiteral("ConditionList"));
    ConditionList->setFlow(QListView::LeftToRight);
    ConditionList->setWrapping(true);
    // One item per condition launch, labelled from 1; a click passes the item's row plus 1, which
    // matches this numbering.
    for (size_t i = 1; i <= lessonrow::conditionLaunches().size(); ++i)
        ConditionList->addItem(QString::number(i));
    conditionLayout->addWidget(ConditionList);
    ConditionG->hide();
    LessonMemo = new QPlainTextEdit(this);
    LessonMemo->setObjectName(QStringLiteral("LessonMemo"));
    LessonMemo->setReadOnly(true);
    // Clicks on the text arrive at the viewport, not at the edit itself, so the filter is
    // installed there.
    LessonMemo->viewport()->installEventFilter(this);
    VideoL = new QLabel(this);
    VideoL->setObjectName(QStringLiteral("VideoL"));
    VideoL->setAlignment(Qt::AlignCenter);
    VideoL->hide();
    // Each new frame is converted and scaled to the label's size, keeping its aspect ratio; a
    // frame that gives a null image is skipped.
    connect(sink_, &QVideoSink::videoFrameChanged, VideoL, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            VideoL->setPixmap(QPixmap::fromImage(image).scaled(VideoL->size(), Qt::KeepAspectRatio));
    });
    connect(ExitA, &QAction::triggered, this, &TLesson::ExitAClick);
    connect(NewZuoA, &QAction::triggered, this, &TLesson::NewZuoAClick);
    connect(LoadVideoA, &QAction::triggered, this, &TLesson::LoadVideoAClick);
    connect(LoadTextA, &QAction::triggered, this, &TLesson::LoadTextAClick);
    connect(PlayZuoA, &QAction::triggered, this, &TLesson::PlayZuoAClick);
    connect(ClearBlobsA, &QAction::triggered, this, &TLesson::ClearBlobsAClick);
    connect(PostCloseA, &QAction::triggered, this, &TLesson::PostCloseAClick);
    connect(LoadNetA, &QAction::triggered, this, &TLesson::LoadNetAClick);
    connect(BeginB, &QPushButton::clicked, this, &TLesson::BeginBClick);
    connect(FinishedB, &QPushButton::clicked, this, &TLesson::FinishedBClick);
    connect(AddInfoB, &QPushButton::clicked, this, &TLesson::AddInfoBClick);
    connect(OptionsB, &QPushButton::clicked, this, &TLesson::OptionsBClick);
    connect(ZuoList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ZuoListClick(item->text()); });
    connect(ConditionList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ConditionListClick(ConditionList->row(item) + 1); });
}

TLesson::~TLesson() = default;

void TLesson::resizeEvent(QResizeEvent *event) {
    VForm::resizeEvent(event);
    // The text 200 pixels from the top, as high as the form less 340.
    const int textHeight = std::max(100, height() - 340);
    // Text and video split the width. For an 1100 by 800 form each is 520 wide and 460 high, with
    // the text at x 20 and the video at x 560. Below a form height of 440 the height stays at 100.
    LessonMemo->setGeometry(20, 200, width() / 2 - 30, textHeight);
    VideoL->setGeometry(width() / 2 + 10, 200, width() / 2 - 30, textHeight);
}

bool TLesson::eventFilter(QObject *watched, QEvent *event) {
    // A click opens the font dialog only while the text is read-only, and returning true consumes
    // the release; in edit mode clicks pass on so the cursor can be placed.
    if (watched == LessonMemo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        LessonMemo->isReadOnly()) {
        LessonMemoClick();
        return true;
    }
    return VForm::eventFilter(watched, event);
}

void TLesson::FormShow() {
    if (backFromAddinfo_) { // the same lesson: its rating row, list and text stay
        backFromAddinfo_ = false;
        return;
    }
    inAddinfo_ = false;
    LessonMemo->show();
    ZuoList->hide();
    FinishedB->hide();
    ConditionG->hide();
    // A fresh showing drops any pending edit target, loaded file and chosen action, and puts the
    // study text back.
    editTable_.clear();
    whattodo = Play;
    file_ = {};
    for (QAction *a : {NewZuoA, LoadVideoA, LoadTextA, PlayZuoA, ClearBlobsA, PostCloseA, LoadNetA})
        a->setVisible(lessontools::experimenterTools());
    showStudyContent();

    // The session's video-rating row, completed by the rating form.
    vidrateRow_ = 0;
    if (!DBform || !DBform->ABSDatabase1->isConnected()) return;
    const int cusession = lessons ? lessons->cusession : -1;
    vidrate_->close();
    vidrate_->setDatabase(DBform->ABSDatabase1);
    vidrate_->setTableName(QStringLiteral("vidrate"));
    // insert starts a new row, the field assignments below fill it, and post writes it.
    if (!vidrate_->open() || !vidrate_->insert()) return;
    const db::RunContext who = db::RunContext::current();
    vidrate_->fieldByName(QStringLiteral("sid")).setValue(who.sid);
    vidrate_->fieldByName(QStringLiteral("sida")).setString(who.sida);
    vidrate_->fieldByName(QStringLiteral("session")).setInteger(cusession);
    vidrate_->fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    vidrate_->fieldByName(QStringLiteral("veskver")).setValue(who.veskver);
    vidrate_->fieldByName(QStringLiteral("progt")).setInteger(lessons ? lessons->program() : 0);
    if (vidrate_->post()) vidrateRow_ = vidrate_->rowId();
}

void TLesson::showStudyContent() {
    const int cusession = lessons ? lessons->cusession : -1;
    const int program = lessons ? lessons->program() : 0;
    const bool found = lessonrow::openContent(*content_, cusession, program, true);
    LessonMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("info")).asString() : QString());
    LessonMemo->setReadOnly(true);
}

void TLesson::listTables(int what, bool leaveOutFirst) {
    whattodo = what;
    ZuoList->clear();
    if (db::Database *zuo = zuodb()) ZuoList->addItems(lessonfile::zuoTables(*zuo, leaveOutFirst));
    ZuoList->show();
}

void TLesson::BeginBClick() {
    listTables(Play, false);
}

void TLesson::ZuoListClick(const QString &table) {
    db::Database *zuo = zuodb();
    // Only a table the list offers for this action (never the template for clearing).
    if (!zuo || !lessonfile::zuoTables(*zuo, whattodo == DeleteTable).contains(table)) return;
    switch (whattodo) {
    case DeleteTable:
        clearTable(table);
        break;
    case LoadVideo:
        loadVideo(table);
        break;
    case EditText:
        editText(table);
        break;
    // Play is the default, reached from BeginB and PlayZuoA.
    default:
        playZuo(table);
        break;
    }
}

void TLesson::playZuo(const QString &table) {
    // The chosen table is recorded in whivid of this showing's rating row, when that row exists.
    if (vidrateRow_ && vidrate_->gotoRowId(vidrateRow_)) {
        vidrate_->fieldByName(QStringLiteral("whivid")).setString(table);
        vidrate_->post();
    }
    // Press when finished appears even if the table cannot be opened, so the user can still move
    // on.
    FinishedB->show();
    db::Dataset zuo;
    zuo.setDatabase(zuodb());
    zuo.setTableName(table);
    if (!zuo.open() || !zuo.first()) return;
    LessonMemo->setPlainText(zuo.fieldByName(QStringLiteral("info")).asString());
    const QByteArray video = zuo.fieldByName(QStringLiteral("infob")).asBytes();
    if (video.isEmpty()) return; // a lesson without a video plays nothing
    stopVideo();
    VideoL->show();
    // The player gets the table name plus the suffix videoSuffix derives from the bytes; any video
    // already playing was stopped just before.
    kit::media().play({video, table + lessonfile::videoSuffix(video), kit::PlayMode::Background, sink_});
}

// Reached only through ZuoListClick, which has already found zuodb() connected; the same holds for
// editText and clearTable.
void TLesson::loadVideo(const QString &table) {
    const QString path =
        ui::openFileName(this, QStringLiteral("Open Media file"), homeDir(),
                         QStringLiteral("Media files (*.mp4 *.webm *.avi *.wmv *.mkv *.ogv);;"
                                        "All files (*)"));
    if (path.isEmpty()) return;
    QFile f(path);
    QString why;
    // why holds either the file's error when it cannot be read or the reason storeZuoVideo
    // reports, and it is shown in one message; success returns silently.
    if (!f.open(QIODevice::ReadOnly))
        why = f.errorString();
    else if (lessonfile::storeZuoVideo(*zuodb(), table, f.readAll(), &why))
        return;
    ui::ShowMessage(QStringLiteral("The video could not be stored in %1: %2").arg(table, why));
}

void TLesson::editText(const QString &table) {
    db::Dataset zuo;
    zuo.setDatabase(zuodb());
    zuo.setTableName(table);
    if (!zuo.open()) return;
    LessonMemo->setPlainText(zuo.first() ? zuo.fieldByName(QStringLiteral("info")).asString() : QString());
    // The memo becomes editable, and editTable_ names the table where PostCloseAClick will store
    // the text; an empty table gives an empty text.
    LessonMemo->setReadOnly(false);
    editTable_ = table;
}

void TLesson::clearTable(const QString &table) {
    const auto answer = ui::MessageDlg(
        QStringLiteral("Delete every row of the lesson \"%1\", its text and its video?").arg(table),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    QString why;
    if (!lessonfile::clearZuo(*zuodb(), table, &why))
        ui::ShowMessage(QStringLiteral("The lesson could not be cleared: %1").arg(why));
    // The list is rebuilt in clear mode, again leaving out its first table, whether or not the
    // clearing worked.
    listTables(DeleteTable, true);
}

void TLesson::NewZuoAClick() {
    db::Database *zuo = zuodb();
    if (!zuo) return;
    QString name = QStringLiteral("zuo1");
    // The prompt repeats while the trimmed name is empty, and cancelling ends without creating
    // anything; "zuo1" is offered first.
    for (;;) {
        if (!ui::InputQuery(QStringLiteral("Create a new Zuo table"), QStringLiteral("Please name your ZUO"),
                            name))
            return;
        name = name.trimmed();
        if (!name.isEmpty()) break;
    }
    QString why;
    switch (lessonfile::createZuo(*zuo, name, &why)) {
    case lessonfile::NewZuo::Created:
        break;
    case lessonfile::NewZuo::Exists:
        ui::ShowMessage(QStringLiteral("Table ") + name +
                        QStringLiteral(" exist alreay, please choose another name "));
        break;
    case lessonfile::NewZuo::Invalid:
        ui::ShowMessage(why);
        break;
    case lessonfile::NewZuo::Failed:
        ui::ShowMessage(QStringLiteral("The lesson could not be made: %1").arg(why));
        break;
    }
}

void TLesson::LoadVideoAClick() {
    listTables(LoadVideo, false);
}

void TLesson::LoadTextAClick() {
    listTables(EditText, false);
}

void TLesson::PlayZuoAClick() {
    listTables(Play, false);
}

void TLesson::ClearBlobsAClick() {
    listTables(DeleteTable, true);
}

void TLesson::PostCloseAClick() {
    // Only editText sets a target. A failed store returns with the table and the edited text kept
    // for another try.
    if (!editTable_.isEmpty()) {
        QString why;
        if (!lessonfile::storeZuoText(*zuodb(), editTable_, LessonMemo->toPlainText(), &why)) {
            ui::ShowMessage(QStringLiteral("The lesson text could not be stored: %1").arg(why));
            return;
        }
        editTable_.clear();
    }
    // Any file loaded from the internet is dropped, and the study text is shown again, read-only.
    file_ = {};
    showStudyContent();
}

void TLesson::LoadNetAClick() {
    const QUrl address(settingText(QStringLiteral("web/lessonfile"), QString()));
    lessonrow::DownloadLimits limits;
    // The download is capped at 64 MiB, that is 67,108,864 bytes.
    limits.maxBytes = 64 * 1024 * 1024;
    const lessonrow::Download got = lessonrow::download(address, limits);
    if (!got.ok) {
        ui::ShowMessage(QStringLiteral("Error in file download."));
        return;
    }
    // A private file that lives only while the rows are read.
    QTemporaryFile temp(homePath(QStringLiteral("lessonXXXXXX.db")));
    // The body is written, checked to have taken every byte and flushed, then closed so LessonFile
    // can open it by name; QTemporaryFile removes the file when temp goes out of scope.
    if (!temp.open() || temp.write(got.body) != got.body.size() || !temp.flush()) {
        ui::ShowMessage(QStringLiteral("Error in file download."));
        return;
    }
    temp.close();
    lessonfile::LessonFile loaded;
    if (!loaded.open(temp.fileName())) {
        ui::ShowMessage(QStringLiteral("The downloaded file is not a lesson file: %1.").arg(loaded.error()));
        return;
    }
    ui::ShowMessage(QStringLiteral("Download successful for db."));
    // The file is kept in file_ until PostCloseAClick or the next fresh showing drops it.
    file_ = std::move(loaded);
    const int program = lessons ? lessons->program() : 0;
    // The row is looked up by contentSid with the third argument true and by the programme times
    // ten, so 30 for programme 3; when there is no row the text is emptied.
    const QVariantMap *row = file_.contentRow(
        lessonrow::contentSid(lessons ? lessons->cusession : -1, program, true), program * 10);
    LessonMemo->setPlainText(row ? row->value(QStringLiteral("info")).toString() : QString());
}

void TLesson::LessonMemoClick() {
    lessontools::changeFont(this, LessonMemo);
}

void TLesson::OptionsBClick() {
    // The selection is cleared so no earlier choice shows as picked when the panel opens.
    ConditionList->clearSelection();
    ConditionG->show();
    ConditionG->raise();
}

void TLesson::ConditionListClick(int position) {
    const auto &list = lessonrow::conditionLaunches();
    ConditionG->hide();
    // Positions are 1-based; a position outside the list is ignored once the panel has been
    // hidden.
    if (position < 1 || position > int(list.size())) return;
    const lessonrow::ConditionLaunch &c = list[size_t(position - 1)];
    hub::LaunchRequest request;
    request.definition = QLatin1String(c.definition);
    request.form = QLatin1String(c.form);
    // The task takes the lesson form's place, so the lesson form, not the hub, is hidden; the
    // video is stopped before the task starts.
    request.options.hideLesson = true;
    stopVideo();
    hub::launchByName(request, this);
}

void TLesson::stopVideo() {
    if (kit::media().playing()) kit::media().stop();
}

void TLesson::FinishedBClick() {
    stopVideo();
    // Moves on to the video rating form when it exists, otherwise back to the hub.
    handOver(vidrateform ? static_cast<QWidget *>(vidrateform) : static_cast<QWidget *>(lessons));
}

void TLesson::ExitAClick() {
    stopVideo();
    handOver(lessons);
}

void TLesson::AddInfoBClick() {
    stopVideo();
    inAddinfo_ = true;
    handOver(addform);
}

void TLesson::returnFromAddinfo() {
    // Acts only while the form is hidden. The flag is set ahead of show(), so the FormShow of that
    // showing keeps the lesson as it was, and only when the user left through Additional
    // information.
    if (isVisible()) return;
    backFromAddinfo_ = inAddinfo_;
    inAddinfo_ = false;
    show();
}

void TLesson::FormClose() {
    // The video stops and the hidden hub reappears, as on Exit.
    stopVideo();
    if (lessons && !lessons->isVisible()) lessons->show();
}

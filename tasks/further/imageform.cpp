/*
 * Runs the letter-imagery form from launch to the end of a run. FormShow resets everything and
 * shows one start button chosen from the hub request and the definition's name. A study display of
 * shapes, or the word-ready label, comes next, and ContinueB starts the run with the chosen task
 * type. During the run the nested Presenter maps the engine's show calls onto the star, cue and
 * test grid. Releases on YesNoB reach the engine through eventFilter, and at the end only the
 * launching start button returns. A media-editing launch shows a panel for loading and playing
 * sounds in the media table instead.
 */
#include "tasks/further/imageform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "tasks/kit/mediaplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

using namespace vesk;

namespace {

// Sized to its caption and hidden; placeControls or the layout code positions it later.
QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->adjustSize();
    b->hide();
    return b;
}

QLabel *makeLabel(const QString &name, const QFont &font, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Plain text, so cue words and letters are never read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

QFont pixelFont(const QString &family, int pixels, bool script = false) {
    QFont f(family);
    f.setPixelSize(pixels);
    // Script fonts get fallback families and a cursive hint for systems without the first family.
    if (script) {
        f.setFamilies({family, QStringLiteral("URW Chancery L"), QStringLiteral("Comic Sans MS")});
        f.setStyleHint(QFont::Cursive);
    }
    return f;
}

} // namespace

ImageGrid::ImageGrid(QWidget *parent) : QWidget(parent) {
    // Fixed to the painted grid's extent, so paintGrid's 142 x 162 pixels fill the widget exactly.
    setFixedSize(image::kGridWidth, image::kGridHeight);
    hide();
}

void ImageGrid::setContent(const image::GridContent &content) {
    content_ = content;
    update();
}

void ImageGrid::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    image::paintGrid(painter, content_);
}

class TImageform::Presenter final : public kit::FormPresenter<image::Presenter> {
  public:
    explicit Presenter(TImageform &form) : FormPresenter(form), f_(form) {}
    void showStar(bool on) override { f_.StarL->setVisible(on); }
    void showCue(const QString &text) override {
        kit::setPlainText(f_.CueL, text);
        f_.CueL->setVisible(!text.isEmpty());
    }
    // Content is replaced only when showing; hiding keeps the last content, which is never painted
    // while hidden.
    void showTestGrid(bool on, const image::GridContent &content) override {
        if (on) f_.TestGrid->setContent(content);
        f_.TestGrid->setVisible(on);
    }
    bool playWord(const QString &word) override { return f_.playWord(word); }

  private:
    TImageform &f_;
};

TImageform::TImageform(QWidget *parent)
    : TaskForm(QStringLiteral("Imageform"), QStringLiteral("imageform"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    // Every control starts hidden and unplaced; FormShow places and reveals what each launch
    // needs.
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TImageform { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(600, 300);
    StartNumB = makeButton(QStringLiteral("StartNumB"), QStringLiteral("START numbers"), this);
    StartLetB = makeButton(QStringLiteral("StartLetB"), QStringLiteral("START letters"), this);
    StartWrdB = makeButton(QStringLiteral("StartWrdB"), QStringLiteral("START words"), this);
    ContinueB = makeButton(QStringLiteral("ContinueB"), QStringLiteral("CONTINUE"), this);
    // The group starts with no item chosen; ContinueBClick maps that to TaskType::None.
    TaskTypeRG = new RadioGroup(QStringLiteral("TaskTypeRG"), QStringLiteral("Task type"),
                                {QStringLiteral("Imagery"), QStringLiteral("Perception")}, -1, this);
    TaskTypeRG->resize(160, 80);
    TaskTypeRG->hide();
    ReadyL = makeLabel(QStringLiteral("ReadyL"), pixelFont(QStringLiteral("Arial"), 40), this);
    ReadyL->setText(QStringLiteral("Ready"));
    CueL = makeLabel(QStringLiteral("CueL"), pixelFont(QStringLiteral("Z003"), 72, true), this);
    StarL = makeLabel(QStringLiteral("StarL"), pixelFont(QStringLiteral("Arial"), 48), this);
    StarL->setText(QStringLiteral("*"));
    TestGrid = new ImageGrid(this);
    TestGrid->setObjectName(QStringLiteral("TestGrid"));
    for (int i = 0; i < kStudyGrids; ++i) {
        StudyGrids[size_t(i)] = new ImageGrid(this);
        StudyGrids[size_t(i)]->setObjectName(QStringLiteral("StudyGrid%1").arg(i + 1));
        StudyLabels[size_t(i)] = makeLabel(QStringLiteral("StudyLabel%1").arg(i + 1),
                                           pixelFont(QStringLiteral("Z003"), 55, true), this);
    }
    YesNoB = makeButton(QStringLiteral("YesNoB"), QStringLiteral("YES (left) or NO (right)"), this);
    YesNoB->resize(260, 50);

    MediaPanel = new QWidget(this);
    MediaPanel->setObjectName(QStringLiteral("MediaPanel"));
    MediaPanel->resize(700, 420);
    MediaGrid = new db::DBGrid(MediaPanel);
    MediaGrid->setObjectName(QStringLiteral("MediaGrid"));
    MediaGrid->setGeometry(0, 0, 700, 320);
    MediaGrid->setReadOnly(true);
    MediaNav = new db::DBNavigator(MediaPanel);
    MediaNav->setObjectName(QStringLiteral("MediaNav"));
    MediaNav->setGeometry(0, 330, 400, 32);
    LoadB = makeButton(QStringLiteral("LoadB"), QStringLiteral("Load"), MediaPanel);
    PlayB = makeButton(QStringLiteral("PlayB"), QStringLiteral("Play"), MediaPanel);
    LoadB->setGeometry(420, 330, 120, 32);
    PlayB->setGeometry(560, 330, 120, 32);
    // These buttons show with the panel, which stays hidden until a media-editing launch.
    LoadB->show();
    PlayB->show();
    MediaPanel->hide();

    connect(StartNumB, &QPushButton::clicked, this, &TImageform::StartNumBClick);
    connect(StartLetB, &QPushButton::clicked, this, &TImageform::StartLetBClick);
    connect(StartWrdB, &QPushButton::clicked, this, &TImageform::StartWrdBClick);
    connect(ContinueB, &QPushButton::clicked, this, &TImageform::ContinueBClick);
    connect(LoadB, &QPushButton::clicked, this, &TImageform::LoadBClick);
    connect(PlayB, &QPushButton::clicked, this, &TImageform::PlayBClick);
}

TImageform::~TImageform() = default;

db::Dataset *TImageform::mediaTable() {
    // Gives null when there is no DBform, so every caller checks it before use.
    return DBform ? DBform->ABSTable20 : nullptr;
}

void TImageform::placeControls() {
    // Positions everything relative to the current form size, so it is called on each FormShow.
    const int w = width(), h = height(), cx = w / 2, cy = h / 2;
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 60);
    const int startY = cy + instMemo->height() / 2 - 40;
    for (QPushButton *b : {StartNumB, StartLetB, StartWrdB})
        b->move(cx - b->width() / 2, startY);
    ContinueB->move(cx - ContinueB->width() / 2, h - 90);
    TaskTypeRG->move(w - TaskTypeRG->width() - 20, h - TaskTypeRG->height() - 20);
    ReadyL->setGeometry(cx - 150, cy - 40, 300, 80);
    CueL->setGeometry(cx - 200, cy - 60, 400, 120);
    StarL->setGeometry(cx - 40, cy - 40, 80, 80);
    TestGrid->move(cx - image::kGridWidth / 2, cy - image::kGridHeight / 2);
    YesNoB->move(cx - YesNoB->width() / 2, h - 100);
    MediaPanel->move(cx - MediaPanel->width() / 2, cy - MediaPanel->height() / 2);
}

void TImageform::FormShow() {
    placeControls();
    // Each showing drops any previous run and launching button, so nothing from an earlier run
    // answers YesNoB.
    engine_.reset();
    launched_ = nullptr;
    for (QWidget *wdg :
         std::initializer_list<QWidget *>{StartNumB, StartLetB, StartWrdB, ContinueB, TaskTypeRG, ReadyL,
                                          CueL, StarL, TestGrid, YesNoB, MediaPanel})
        wdg->hide();
    for (int i = 0; i < kStudyGrids; ++i) {
        StudyGrids[size_t(i)]->hide();
        StudyLabels[size_t(i)]->hide();
    }
    const kit::TaskDefinition def = kit::TaskDefinition::current();
    instMemo->setPlainText(def.text(QStringLiteral("inst")));
    if (DBform) {
        // Both tables are opened if they are not already open.
        for (db::Dataset *t : {DBform->ABSTable12, DBform->ABSTable20})
            if (!t->isOpen()) t->open();
    }
    const hub::LaunchRequest &launch = hub::lastLaunch();
    if (launch.form == objectName() && launch.mediaEditing) {
        instMemo->hide();
        // The grid and navigator are rebound only when the source has changed.
        if (DBform && boundSource_ != DBform->dataSource(20)) {
            boundSource_ = DBform->dataSource(20);
            MediaGrid->bind(boundSource_);
            MediaNav->bind(boundSource_);
        }
        MediaPanel->show();
        return;
    }
    instMemo->show();
    // The start button the hub asked for, else the one of the definition launched.
    const QString name = def.name();
    // The hub's secondStartButton option wins. After it come name prefixes: IMAGENUM gives
    // numbers, while IMAGEWRD, IMGWPRAC or a whatisit of "1" gives words. Letters is the default.
    if (launch.form == objectName() && launch.options.secondStartButton)
        StartLetB->show();
    else if (name.startsWith(QLatin1String("IMAGENUM")))
        StartNumB->show();
    else if (name.startsWith(QLatin1String("IMAGEWRD")) || name.startsWith(QLatin1String("IMGWPRAC")) ||
             def.text(QStringLiteral("whatisit")).trimmed() == QLatin1String("1"))
        StartWrdB->show();
    else
        StartLetB->show();
}

void TImageform::beginStudy(QPushButton *launched) {
    // YesNoBMouseUp re-shows this button when the run ends.
    launched_ = launched;
    for (QPushButton *b : {StartNumB, StartLetB, StartWrdB})
        b->hide();
    instMemo->hide();
    ContinueB->show();
}

void TImageform::studyDisplay(const char *characters, int perRow) {
    const int n = int(qstrlen(characters));
    // Each column is a grid plus a 20-pixel gap; each row is a 55-pixel label, the grid and 8
    // pixels.
    const int gap = 20, cellW = image::kGridWidth + gap, labelH = 55, rowH = labelH + image::kGridHeight + 8;
    // Rows round up: 16 letters at 6 per row give rows of 6, 6 and 4; 4 digits at 4 per row give
    // one row.
    const int rows = (n + perRow - 1) / perRow;
    const int continueH = ContinueB->height() + 10;
    // The block and ContinueB are centred vertically, but top never goes above 5 pixels when they
    // do not fit.
    const int top = std::max(5, (height() - rows * rowH - continueH) / 2);
    ContinueB->move((width() - ContinueB->width()) / 2, top + rows * rowH + 5); // below the grids
    for (int i = 0; i < kStudyGrids; ++i) {
        ImageGrid *g = StudyGrids[size_t(i)];
        QLabel *l = StudyLabels[size_t(i)];
        // Grids past the string's length are hidden; digits use 4 of the 16.
        if (i >= n) {
            g->hide(), l->hide();
            continue;
        }
        const int row = i / perRow, inRow = std::min(perRow, n - row * perRow);
        // Each row is centred on its own. On a 1024-wide form a full row of 6 starts at (1024 -
        // 972 + 20) / 2 = 36, and a row of 4 at 198.
        const int left = (width() - inRow * cellW + gap) / 2;
        const int x = left + (i % perRow) * cellW, y = top + row * rowH;
        const QChar c = QLatin1Char(characters[i]);
        l->setText(QString(c));
        l->setGeometry(x, y, image::kGridWidth, labelH);
        g->move(x, y + labelH);
        // The label keeps the character as written, and the grid paints its shape in black without
        // a cross.
        g->setContent({c.toUpper(), Qt::black, std::nullopt});
        g->show(), l->show();
    }
    TaskTypeRG->show();
}

void TImageform::StartNumBClick() {
    beginStudy(StartNumB);
    studyDisplay(image::kDigits, 4);
}

void TImageform::StartLetBClick() {
    beginStudy(StartLetB);
    studyDisplay(image::kLetters, 6);
}

void TImageform::StartWrdBClick() {
    beginStudy(StartWrdB);
    // Word runs show no study grids; the cue and ready labels switch to a 48-pixel Times font.
    QFont times = pixelFont(QStringLiteral("Times"), 48);
    CueL->setFont(times);
    ReadyL->setFont(times);
    ReadyL->show();
}

void TImageform::ContinueBClick() {
    bool ok = false;
    // whatisit is read as a number and truncated: "1.0" gives Word, and an unreadable value gives
    // 0, the grid kind.
    const double whatisit =
        kit::TaskDefinition::current().text(QStringLiteral("whatisit")).trimmed().toDouble(&ok);
    const int type = TaskTypeRG->ItemIndex();
    // A group index of 1 is Perception and 0 is Imagery; any other index is None.
    startRun({.spec = image::spec(ok ? int(whatisit) : 0), .markers = false}, engine_, *presenter_,
             type == 1   ? image::TaskType::Perception
             : type == 0 ? image::TaskType::Imagery
                         : image::TaskType::None);
}

void TImageform::TaskBegun() {
    // Clears the study display and shows the only control that takes answers during the run.
    for (QWidget *wdg : std::initializer_list<QWidget *>{ContinueB, TaskTypeRG, ReadyL})
        wdg->hide();
    for (int i = 0; i < kStudyGrids; ++i) {
        StudyGrids[size_t(i)]->hide();
        StudyLabels[size_t(i)]->hide();
    }
    YesNoB->show();
}

void TImageform::YesNoBMouseUp(kit::MouseButton button) {
    // Releases before a run starts or after it ends do nothing.
    if (!engine_ || !engine_->running()) return;
    engine_->respond(button);
    // A release under the floor leaves the engine running, so the button stays.
    if (!engine_->running()) {
        // Only the button that launched the run shows at its end.
        YesNoB->hide();
        if (launched_) launched_->show();
    }
}

bool TImageform::eventFilter(QObject *watched, QEvent *event) {
    // Answers come with the release; the button still gets it, so it never stays down.
    if (watched == YesNoB && event->type() == QEvent::MouseButtonRelease && YesNoB->isEnabled()) {
        const auto b = static_cast<QMouseEvent *>(event)->button();
        YesNoBMouseUp(b == Qt::LeftButton     ? kit::MouseButton::Left
                      : b == Qt::RightButton  ? kit::MouseButton::Right
                      : b == Qt::MiddleButton ? kit::MouseButton::Middle
                                              : kit::MouseButton::Other);
    }
    // The event is always passed on, so the button also gets its release.
    return TaskForm::eventFilter(watched, event);
}

void TImageform::TaskLeft() {
    // Leaving the task drops the engine, so a later FormShow or run starts from nothing.
    engine_.reset();
}

bool TImageform::playWord(const QString &word) {
    db::Dataset *media = mediaTable();
    // Without a media table, a missing word and an empty sound all give false, which the engine
    // shows as "No such word".
    const QByteArray bytes = media ? image::wordSound(*media, word) : QByteArray();
    if (bytes.isEmpty()) return false;
    playing_ = bytes;
    // The player gets the word plus ".wav" as its name, and plays in the background without
    // waiting.
    kit::media().play({playing_, word + QStringLiteral(".wav"), kit::PlayMode::Background, nullptr});
    return true;
}

void TImageform::LoadBClick() {
    db::Dataset *media = mediaTable();
    if (!media) return;
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Sound files (*.wav);;All files (*)"));
    if (path.isEmpty()) return;
    // cancel drops the appended row when a later step fails; the message names the error and the
    // file.
    const auto fail = [&](const QString &error) {
        media->cancel();
        kit::showTaskMessage(*this, error + QStringLiteral("\rwhile trying to load ") + path);
    };
    QFile file(path);
    // The file is read in full before the table is opened or a row appended, so a file error
    // leaves the table untouched.
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (!media->isOpen() && !media->open()) return fail(media->lastError());
    const QFileInfo info(path);
    if (!media->append()) return fail(media->lastError());
    media->fieldByName(QStringLiteral("media")).setBytes(bytes);
    media->fieldByName(QStringLiteral("filename")).setString(info.fileName());
    media->fieldByName(QStringLiteral("folder")).setString(info.absolutePath());
    // The new row is stored with the sound bytes, its file name and folder, and type 1.
    media->fieldByName(QStringLiteral("type")).setInteger(1);
    if (!media->post()) return fail(media->lastError());
}

void TImageform::PlayBClick() {
    db::Dataset *media = mediaTable();
    // A missing or closed table, a recNo of 0 and an empty sound all do nothing.
    if (!media || !media->isOpen() || media->recNo() == 0) return;
    playing_ = media->fieldByName(QStringLiteral("media")).asBytes();
    if (playing_.isEmpty()) return;
    kit::media().play({playing_, media->fieldByName(QStringLiteral("filename")).asString(),
                       kit::PlayMode::Background, nullptr});
}

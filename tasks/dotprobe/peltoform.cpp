/*
 * Builds the Peltoform window and links it to pelto::Engine through a nested Presenter. The
 * Presenter maps each engine request onto a widget: the fixation cross, the picture-pair panel,
 * the memory panel, the probe letter, the response button and two modal boxes. Start hands engine_
 * and the presenter to startRun, presses on DPROBEN go to the engine, and leaving the task stops
 * it. Pictures are fetched by name through DBform. In developer sessions, Load Images stores new
 * image files into the Veskpic2 table.
 */
#include "tasks/dotprobe/peltoform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/picturestore.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {
// Fixed y positions of the probe letter for the top and bottom slots, independent of window
// height.
constexpr int kTopProbeY = 160, kBottomProbeY = 385;
// Offsets of dialog boxes from the Start button. At 1024x768, startb sits at (462, 608), so boxes
// open at (397, 588) in form coordinates, mapped to the screen.
constexpr int kBoxLeftOfStart = 65, kBoxAboveStart = 20;

QLabel *imageLabel(QWidget *parent, const char *name, const QRect &geometry) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    // Scaled contents make any picture fill the label's 200x160.
    l->setScaledContents(true);
    return l;
}
} // namespace

class TPeltoform::Presenter final : public kit::FormPresenter<pelto::Presenter> {
  public:
    explicit Presenter(TPeltoform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void loadPair(const QString &top, const QString &bottom) override {
        show(f_.Image1, top);
        show(f_.Image2, bottom);
    }
    void showPair(bool on) override { f_.Panel1->setVisible(on); }
    void loadMemory(const QString &memory, const QString &test) override {
        show(f_.memImage, memory);
        show(f_.testImage, test);
    }
    void showMemoryImage(bool test) override {
        f_.memImage->setVisible(!test);
        f_.testImage->setVisible(test);
    }
    void showMemoryPanel(bool on) override { f_.memPanel->setVisible(on); }
    void showProbe(const QString &letter, bool top) override {
        f_.letL->setText(letter);
        // The label is resized to its text before it is moved, so the new letter is not clipped.
        f_.letL->adjustSize();
        // The probe uses the same x as the fixation cross, width/2 - 20.
        f_.letL->move(f_.width() / 2 - 20, top ? kTopProbeY : kBottomProbeY);
        f_.letL->show();
    }
    void hideProbe() override { f_.letL->hide(); }
    void showResponseButton(bool on) override { f_.DPROBEN->setVisible(on); }
    bool askSamePicture() override {
        QMessageBox box(QMessageBox::Question, f_.windowTitle(), QStringLiteral("Was this the same picture?"),
                        QMessageBox::Yes | QMessageBox::No, &f_);
        box.move(f_.boxPlace());
        const int r = ui::execDialog(
            box,
            ui::Request{
                ui::Kind::Message, f_.windowTitle(), box.text(), QMessageBox::Yes | QMessageBox::No, {}, {}});
        // Yes counts when the result equals either QDialog::Accepted or QMessageBox::Yes. Any
        // other result, No included, gives false.
        return r == QDialog::Accepted || r == QMessageBox::Yes;
    }
    void experimenterBreak() override {
        // No buttons: it stays until it is closed.
        QMessageBox box(QMessageBox::Information, f_.windowTitle(),
                        QStringLiteral("Please get the experimenter."), QMessageBox::NoButton, &f_);
        // The box offers no buttons, so the title-bar close button is added as its way out.
        box.setWindowFlags(box.windowFlags() | Qt::WindowCloseButtonHint);
        box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
        box.move(f_.boxPlace());
        ui::execDialog(
            box, ui::Request{ui::Kind::Custom, f_.windowTitle(), box.text(), QMessageBox::NoButton, {}, {}});
    }

  private:
    static void show(QLabel *target, const QString &name) {
        // When DBform is null or the picture cannot be shown, the label is cleared, so no picture
        // from an earlier trial stays behind.
        if (!DBform || !DBform->showPicture(target, name)) target->clear();
    }
    TPeltoform &f_;
};

TPeltoform::TPeltoform(QWidget *parent)
    : TaskForm(QStringLiteral("Peltoform"), QStringLiteral("Peltoform"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    // Starting size only. FormShow places the widgets from the actual width and height.
    resize(1024, 768);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->resize(280, 300);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(210, 440);
    Image1 = imageLabel(Panel1, "Image1", {5, 7, 200, 160});
    Image2 = imageLabel(Panel1, "Image2", {5, 226, 200, 160});
    Panel1->hide();
    memPanel = new QWidget(this);
    memPanel->setObjectName(QStringLiteral("memPanel"));
    memPanel->resize(240, 200);
    memImage = imageLabel(memPanel, "memImage", {20, 20, 200, 160});
    // memImage and testImage share one geometry and overlap; showMemoryImage decides which of them
    // is visible.
    testImage = imageLabel(memPanel, "testImage", {20, 20, 200, 160});
    memPanel->hide();
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->hide();
    letL = new QLabel(this);
    letL->setObjectName(QStringLiteral("letL"));
    letL->hide();
    DPROBEN = new QPushButton(QStringLiteral("E (left) or F (right)"), this);
    DPROBEN->setObjectName(QStringLiteral("DPROBEN"));
    DPROBEN->resize(160, 50);
    DPROBEN->hide();
    startb = new QPushButton(QStringLiteral("Start"), this);
    startb->setObjectName(QStringLiteral("startb"));
    startb->resize(100, 40);
    LOADJPEG = new QPushButton(QStringLiteral("Load Images"), this);
    LOADJPEG->setObjectName(QStringLiteral("LOADJPEG"));
    LOADJPEG->move(10, 10);
    // Hidden here; FormShow shows it only in developer sessions.
    LOADJPEG->hide();
    connect(startb, &QPushButton::clicked, this, &TPeltoform::startbClick);
    connect(LOADJPEG, &QPushButton::clicked, this, &TPeltoform::LOADJPEGClick);
}

TPeltoform::~TPeltoform() = default;

QPoint TPeltoform::boxPlace() const {
    return mapToGlobal(startb->pos() - QPoint(kBoxLeftOfStart, kBoxAboveStart));
}

void TPeltoform::FormShow() {
    const int W = width();
    // Positions are centred on the current width. At W = 1024, Memo1 goes to x 372, Panel1 to x
    // 407 and memPanel to x 392.
    Memo1->move(W / 2 - 140, 100);
    Panel1->move(W / 2 - 105, 20);
    memPanel->move(W / 2 - 120, 140);
    startb->move(W / 2 - 50, height() - 160);
    DPROBEN->move(W / 2 - 70, height() - 100);
    FixL->move(W / 2 - 20, 270);
    // The instructions are the current definition's "inst" text.
    Memo1->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    Memo1->show();
    startb->show();
    LOADJPEG->setVisible(vesk::session().developer); // the experimenter's
    DPROBEN->hide();
    Panel1->hide();
    memPanel->hide();
    FixL->hide();
    letL->hide();
}

void TPeltoform::startbClick() {
    // A second Start while a run is going is ignored.
    if (engine_ && engine_->running()) return;
    startRun({.spec = pelto::spec(), .markers = false}, engine_, *presenter_); // this task sends no markers
}

void TPeltoform::TaskBegun() {
    Memo1->hide();
    startb->hide();
    LOADJPEG->hide();
    Randomize();
}

void TPeltoform::DPROBENMouseDown(kit::MouseButton button) {
    if (engine_) engine_->press(button);
}

bool TPeltoform::TaskMouse(QWidget *target, kit::MouseButton button) {
    // Only presses on DPROBEN are consumed. Any other target returns false and is left to the base
    // form.
    if (target != DPROBEN) return false;
    DPROBENMouseDown(button);
    return true;
}

void TPeltoform::TaskLeft() {
    if (engine_) engine_->stop();
}

// Opens Veskpic2 in DBform's database and stores the file there. An empty error string means
// success. Any failure, including a missing DBform, is shown with the path and returns false.
bool TPeltoform::LoadFileToDB(const QString &path) {
    db::Dataset pictures;
    pictures.setDatabase(DBform ? DBform->ABSDatabase1 : nullptr);
    pictures.setTableName(QStringLiteral("Veskpic2"));
    QString error = pictures.database() && pictures.open()
                        ? db::storePictureFile(pictures, path)
                        : QStringLiteral("The picture store is not available.");
    if (error.isEmpty()) return true;
    ui::ShowMessage(error + QStringLiteral("\nwhile trying to load ") + path);
    return false;
}

void TPeltoform::LOADJPEGClick() {
    QStringList files;
    // With a responder, the chosen text is split on ';' into files, skipping empty parts, so
    // "a.jpg;b.png" gives two files. Otherwise the multi-select file dialog is used.
    if (ui::hasResponder()) {
        const QString chosen = ui::openFileName(this, QStringLiteral("Load Images"), homeDir(),
                                                QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp)"));
        files = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    } else {
        files = QFileDialog::getOpenFileNames(this, QStringLiteral("Load Images"), homeDir(),
                                              QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp)"));
    }
    // Each file is loaded on its own. A failure shows its message and the loop goes on to the next
    // file.
    for (const QString &f : files)
        LoadFileToDB(f);
}

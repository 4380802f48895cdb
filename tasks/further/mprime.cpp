/*
 * Qt form for picture rating and recognition. The constructor builds every widget hidden. FormShow
 * lays them out around the centre and resets the three radio groups. Start passes the spec,
 * checkParts as an extra check, the engine slot and the presenter to startRun. Next reads the
 * three groups' item indices into the engine and warns when the answer is incomplete. The
 * Presenter maps the engine's requests onto the picture panel, the fixation label and the radio
 * groups, and writes results into the lessons form when that form exists.
 */
#include "tasks/further/mprime.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace vesk;

namespace {
constexpr int kPictureWidth = 345;
constexpr int kPictureHeight = 321;
} // namespace

class TMPRIME::Presenter final : public kit::FormPresenter<mprime::Presenter> {
  public:
    explicit Presenter(TMPRIME &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void loadPicture(const QString &name) override {
        // Exact look-up; no such picture leaves the panel empty.
        if (!DBform || !DBform->showPicture(f_.Panel1, name)) f_.Panel1->clear();
    }
    void showPicture(bool on) override { f_.Panel1->setVisible(on); }
    void showChoices(int sfoe) override {
        // Any sfoe other than kStudy gets the clarity caption.
        f_.RatingRG->setTitle(sfoe == mprime::kStudy ? QStringLiteral("Pleasantness raingings?")
                                                     : QStringLiteral("Clarity raingings"));
        f_.RatingRG->show();
        // Only recognition trials show the two judgement groups; FormShow is what hides them
        // again.
        if (sfoe == mprime::kRecognition) {
            f_.oldnewrg->show();
            f_.remknorg->show();
        }
    }
    void clearChoices() override {
        // Index -1 leaves a group unselected, so next() sees -1 until the participant chooses.
        for (RadioGroup *g : {f_.RatingRG, f_.oldnewrg, f_.remknorg})
            g->setItemIndex(-1);
    }
    void hubResults(const QString &accuracy, const QString &meanRt) override {
        // Without the lessons form, the results are dropped.
        if (!lessons) return;
        lessons->AccuracyL->setText(accuracy);
        lessons->MeanRTL->setText(meanRt);
    }

  private:
    TMPRIME &f_;
};

TMPRIME::TMPRIME(QWidget *parent)
    : TaskForm(QStringLiteral("MPRIME"), QStringLiteral("MPRIME"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    instmemo = new QPlainTextEdit(this);
    instmemo->setObjectName(QStringLiteral("instmemo"));
    instmemo->setReadOnly(true);
    instmemo->setFocusPolicy(Qt::NoFocus); // keys belong to the task
    instmemo->resize(600, 300);
    Startb = new QPushButton(QStringLiteral("Start"), this);
    Startb->setObjectName(QStringLiteral("Startb"));
    NextB = new QPushButton(QStringLiteral("Next"), this);
    NextB->setObjectName(QStringLiteral("NextB"));
    NextB->hide();
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    FixL->adjustSize();
    FixL->hide();
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setScaledContents(true);
    Panel1->resize(kPictureWidth, kPictureHeight);
    Panel1->hide();

    QStringList ratings;
    for (int i = 1; i <= 10; ++i)
        ratings << QString::number(i);
    // The initial index -1 means no rating is selected.
    RatingRG = new RadioGroup(QStringLiteral("RatingRG"), QString(), ratings, -1, this);
    // Ten columns: the ratings side by side.
    delete RatingRG->layout();
    auto *row = new QHBoxLayout(RatingRG);
    for (int i = 0; i < RatingRG->count(); ++i)
        row->addWidget(RatingRG->button(i));
    RatingRG->resize(600, 60);
    oldnewrg = new RadioGroup(QStringLiteral("oldnewrg"), QStringLiteral("Old or New Picture?"),
                              {QStringLiteral("Old"), QStringLiteral("New")}, -1, this);
    remknorg = new RadioGroup(QStringLiteral("remknorg"), QStringLiteral("Remember, Know, or Guess?"),
                              {QStringLiteral("Remember"), QStringLiteral("Know"), QStringLiteral("Guess")},
                              -1, this);
    oldnewrg->resize(200, 90);
    remknorg->resize(200, 120);
    for (RadioGroup *g : {RatingRG, oldnewrg, remknorg})
        g->hide();

    connect(Startb, &QPushButton::clicked, this, &TMPRIME::StartbClick);
    connect(NextB, &QPushButton::clicked, this, &TMPRIME::NextBClick);
}

TMPRIME::~TMPRIME() = default;

void TMPRIME::FormShow() {
    const int cx = width() / 2, cy = height() / 2;
    instmemo->move(cx - instmemo->width() / 2, cy - instmemo->height() / 2 - 60);
    Startb->move(cx - Startb->width() / 2, cy + instmemo->height() / 2);
    FixL->move(cx - FixL->width() / 2, cy - FixL->height() / 2);
    // The panel is raised 100 px: it spans cy - 260 ... cy + 61, which keeps it clear of the
    // rating row at cy + 80.
    Panel1->move(cx - kPictureWidth / 2, cy - kPictureHeight / 2 - 100);
    RatingRG->move(cx - RatingRG->width() / 2, cy + 80);
    // The two judgement groups, each 200 px wide, sit at cx - 220 ... cx - 20 and cx + 20 ... cx +
    // 220, leaving a 40 px gap at the centre.
    oldnewrg->move(cx - 220, cy + 150);
    remknorg->move(cx + 20, cy + 150);
    NextB->move(cx - NextB->width() / 2, height() - 80);
    instmemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instmemo->show();
    Startb->show();
    NextB->hide();
    FixL->hide();
    Panel1->hide();
    // Resetting the selections here means a repeated showing starts with nothing chosen.
    for (RadioGroup *g : {RatingRG, oldnewrg, remknorg}) {
        g->setItemIndex(-1);
        g->hide();
    }
}

void TMPRIME::StartbClick() {
    // checkParts rejects any line with more than six parts before the engine starts.
    startRun({.spec = mprime::spec(), .markers = false, .more = mprime::checkParts}, engine_, *presenter_);
}

void TMPRIME::TaskBegun() {
    instmemo->hide();
    Startb->hide();
    NextB->show();
}

void TMPRIME::NextBClick() {
    // Before Start, engine_ is null and Next does nothing.
    if (!engine_) return;
    const auto result = engine_->next({RatingRG->ItemIndex(), oldnewrg->ItemIndex(), remknorg->ItemIndex()});
    // Only Incomplete warns. Ignored, when no trial is waiting, passes silently, and Recorded has
    // already moved on.
    if (result == mprime::Engine::Next::Incomplete)
        ui::messageBox(this, QMessageBox::Warning, QStringLiteral("Attention!"),
                       QStringLiteral("Please make all the rating before you press next"));
}

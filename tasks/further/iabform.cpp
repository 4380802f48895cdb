/*
 * Builds the keypad word grid screen for vesk::iab::Engine: nine labels in a panel, a fixation
 * cross, and the instructions with Start. The nested Presenter sets label text and visibility for
 * the engine. The kit's trial timer drives engine ticks through TimerTimer, and TaskKey passes
 * keys on; both act only while an engine exists.
 */
#include "tasks/further/iabform.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {
constexpr int kPanelWidth = 665;
constexpr int kPanelHeight = 289;
} // namespace

class TIABform::Presenter final : public kit::FormPresenter<iab::Presenter> {
  public:
    Presenter(TIABform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showGrid(bool on) override { f_.gridPanel->setVisible(on); }
    void setPlaces(const iab::Grid &words) override {
        for (size_t i = 0; i < words.size(); ++i)
            kit::setPlainText(f_.places[i], words[i]);
    }

  private:
    TIABform &f_;
};

TIABform::TIABform(QWidget *parent)
    : TaskForm(QStringLiteral("IABform"), QStringLiteral("IAB"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TIABform { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(560, 260);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    StartB->resize(100, 30);
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    FixL->adjustSize();
    FixL->hide();
    gridPanel = new QWidget(this);
    gridPanel->setObjectName(QStringLiteral("gridPanel"));
    gridPanel->resize(kPanelWidth, kPanelHeight);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(19);
    // Integer division turns 665 x 289 into cells of 221 x 96 pixels.
    const int cellW = kPanelWidth / 3, cellH = kPanelHeight / 3;
    for (int place = 1; place <= iab::kPlaces; ++place) {
        auto *l = new QLabel(gridPanel);
        l->setObjectName(QStringLiteral("place%1").arg(place));
        l->setFont(f);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        // Example: place 1 gets column 0, row 2 (bottom left); place 6 gets column 2, row 1; place
        // 9 gets column 2, row 0.
        const int row = 2 - (place - 1) / 3; // places 7-9 on top, 1-3 at the bottom
        l->setGeometry(((place - 1) % 3) * cellW, row * cellH, cellW, cellH);
        places[static_cast<size_t>(place - 1)] = l;
    }
    gridPanel->hide();
    connect(StartB, &QPushButton::clicked, this, &TIABform::StartBClick);
    connect(trialTimer(), &kit::TaskTimer::timeout, this, &TIABform::TimerTimer);
}

TIABform::~TIABform() = default;

void TIABform::FormShow() {
    const int cx = width() / 2, cy = height() / 2;
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 40);
    StartB->move(cx - StartB->width() / 2, cy + instMemo->height() / 2);
    FixL->move(cx - FixL->width() / 2, cy - FixL->height() / 2);
    // The panel is centred by its fixed size, not by its current geometry.
    gridPanel->move(cx - kPanelWidth / 2, cy - kPanelHeight / 2);
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    FixL->hide();
    gridPanel->hide();
    engine_.reset(); // keys before Start do nothing
}

void TIABform::StartBClick() {
    startRun({.spec = iab::spec(), .markers = false}, engine_, *presenter_);
}

void TIABform::TaskBegun() {
    instMemo->hide();
    StartB->hide();
}

void TIABform::TimerTimer() {
    if (engine_) engine_->tick();
}

bool TIABform::TaskKey(const kit::KeyPress &key) {
    // While a run lasts every key is claimed, keypad or not, and the engine decides whether it
    // answers; before Start or after the end, keys go back to the kit.
    if (!engine_ || !engine_->running()) return false;
    engine_->key(key);
    return true;
}

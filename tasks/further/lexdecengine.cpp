#include "tasks/further/lexdecengine.h"

#include "app/rng.h"
#include "tasks/trialorder.h"

namespace vesk::lexdec {

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{.columns = {{QStringLiteral("randomize"),
                                              kit::Integer,
                                              -kit::kNoLimit,
                                              kit::kNoLimit,
                                              {},
                                              QStringLiteral("0")}},
                                 .trials = kit::TrialRules{.minFields = 15,
                                                           .maxLines = 1000,
                                                           .fields = {{10, kit::Integer, 0, 60000},
                                                                      {11, kit::Integer},
                                                                      {12, kit::Integer},
                                                                      {13, kit::Integer},
                                                                      {14, kit::Integer}}}};
    return s;
}

QString targetFor(const kit::CheckedLine &line, int listNumber) {
    QString target = line.text(1);
    for (int i = 0; i < 4; ++i)
        if (line.integer(11 + i) == listNumber) target = line.text(6 + i);
    return target;
}

void Engine::start(const kit::Checked &definition) {
    lines_ = definition.lines;
    ra_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                     static_cast<int>(lines_.size()), kSwaps);
    pi_ = 0;
    ran1_ = 0;
    running_ = true;
    p_.enableResponse(false);
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    a(ra_)(pi_)(ran1_);
    a.require(isTrialOrder(ra_, static_cast<int>(lines_.size())) && pi_ >= 0 &&
              pi_ < static_cast<int>(lines_.size()));
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const kit::CheckedLine &line = lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
    p_.showFixation(true);
    p_.wait(kFixationMs);
    p_.showFixation(false);
    p_.showWord(line.text(1));
    p_.wait(line.integer(10));
    p_.showWord(QString());
    if (pi_ == 0) ran1_ = 1 + Random(4);
    p_.showWord(targetFor(line, ran1_));
    p_.enableResponse(true);
    clock_.start();
}

bool Engine::press(kit::MouseButton button) {
    if (!running_) return false;
    const auto rt = clock_.take();
    if (!rt) return false;
    const QString respondedAt = kit::nowText(); // the line records the moment of the response
    p_.showWord(QString());
    p_.enableResponse(false);
    p_.wait(kAfterResponseMs);
    const int code = button == kit::MouseButton::Left ? 1 : button == kit::MouseButton::Right ? 2 : 0;
    const kit::CheckedLine &line = lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
    p_.trialLine(QStringList{QString::number(pi_ + 1), stamp_.sid, stamp_.sida, stamp_.session, respondedAt,
                             stamp_.version, line.joined(), QString::number(code),
                             QString::number(*rt, 'f', 0), QString::number(ran1_)}
                     .join(QLatin1Char(',')));
    ++pi_;
    if (pi_ >= static_cast<int>(lines_.size())) {
        running_ = false;
        p_.finished();
        return true;
    }
    present();
    return true;
}

} // namespace vesk::lexdec

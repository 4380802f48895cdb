#pragma once
// A form timer on the replaceable clock: a QTimer on the real clock; under a
// virtual clock it fires at its virtual due time when the test advances time.
#include "app/clock.h"

#include <QObject>
#include <QTimer>

namespace vesk::kit {

class TaskTimer : public QObject, private VirtualAlarm {
    Q_OBJECT
  public:
    explicit TaskTimer(QObject *parent = nullptr);
    ~TaskTimer() override;
    void setInterval(int ms) { interval_ = ms; }
    int interval() const { return interval_; }
    void setSingleShot(bool single) { singleShot_ = single; }
    void start(int ms);
    void start() { start(interval_); }
    void stop();
    bool isActive() const;

  Q_SIGNALS:
    void timeout();

  private:
    void fire() override;
    QTimer real_;
    VirtualClock *virtual_ = nullptr; // the clock it is scheduled on, when virtual
    int interval_ = 0;
    bool singleShot_ = false;
};

} // namespace vesk::kit

#pragma once
// Video rating: the form "vidrateform". Six choices from -3 to +3 and four texts
// about the video just watched, saved once into the participant's "vidrate" row.
#include "app/vform.h"
#include "tasks/further/vidraterecord.h"

#include <array>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vesk::db {
class Dataset;
}

class Tvidrateform : public VForm {
    Q_OBJECT
  public:
    explicit Tvidrateform(QWidget *parent = nullptr);
    ~Tvidrateform() override;

    QTabWidget *PageControl1; // one page, "Video Rating"
    std::array<QLabel *, vesk::vidrate::kQuestions> questionL{};
    std::array<QButtonGroup *, vesk::vidrate::kQuestions> choiceG{};
    QLineEdit *whyE;
    std::array<QLineEdit *, 3> mainE{};
    QPushButton *DoneB;

    void DoneBClick();
    qint64 rowId() const { return row_; }

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    bool save();
    std::unique_ptr<vesk::db::Dataset> vidrate_;
    qint64 row_ = 0;
    bool saved_ = true;
};

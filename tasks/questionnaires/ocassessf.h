#pragma once
// Idiographic word rating: the form "OCASSESSF". The participant rates each word
// of the definition's list on -3 ... +3, fifteen to a page; the experimenter's
// "Create file" page turns the ratings into dot-probe lists ("Final file" is the
// idiographic list the dot-probe task takes), and the "Picture rating" page
// presents pictures for rating on paper.
#include "app/vform.h"
#include "tasks/kit/taskrun.h"
#include "tasks/questionnaires/dplists.h"
#include "tasks/questionnaires/picrating.h"
#include "tasks/questionnaires/wordrating.h"

#include <array>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

// Where "Save final file", "Save ratings" and the code file land: this setting,
// or the program folder when it is empty.
inline constexpr const char *kFinalFolderKey = "questionnaires/finalFileFolder";

class TOCASSESSF : public VForm {
    Q_OBJECT
  public:
    explicit TOCASSESSF(QWidget *parent = nullptr);
    ~TOCASSESSF() override;

    QTabWidget *PageControl1; // "Word rating", "Create file", "Picture rating"
    QStackedWidget *RatingPages;
    QWidget *InstPage, *RatePage, *ThanksPage, *CreatePage, *PicPage;
    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QWidget *ratepanel;
    std::array<QLabel *, vesk::wordrating::kWordsPerPage> wordL{};
    std::array<QButtonGroup *, vesk::wordrating::kWordsPerPage> rateG{};
    QPushButton *nextB, *backB;

    // "Create file" page.
    QPlainTextEdit *Memo2;           // "Threat"
    QPlainTextEdit *Memo3;           // "Neutral"
    QPlainTextEdit *Memo4;           // "Final file": the idiographic dot-probe list
    QPlainTextEdit *WordReadingMemo; // "Word Reading List"
    QPlainTextEdit *LexDecMemo;      // "Lexical Decision List"
    QPlainTextEdit *BlindMemo;       // "Stimulus file for creating  Blind set"
    QComboBox *threatRG, *neutralRG, *matchRG, *nntrialsRG, *clearRG, *tttypeRG;
    QLineEdit *hundredsE, *tensE, *onesE, *partnumE;
    QPushButton *ToolButton1, *SwordsB, *cbalance, *tDtrainB, *tatrainB, *ToolButton2, *ToolButton3,
        *blindbtn, *srateb, *marlow, *negPrime;

    // "Picture rating" page.
    QPlainTextEdit *Memo10, *Memo11, *Memo12; // negative, positive, neutral pictures
    QLineEdit *locationE;
    QLabel *locationL;
    QComboBox *ShowLRadioG, *loadfromRadioG;
    QPushButton *loadpicnamebtn, *PicStartB, *picratedonebtn;
    QPushButton *emotionNeg, *emotionPos, *emotionNeu; // "Start Multiple conditions"
    QWidget *backpanel, *picpanel;
    QLabel *fixL, *captionL, *numberL, *picImage;

    void StartBClick();
    void nextBClick();
    void backBClick();
    void ToolButton1Click();
    void SwordsBClick();
    void build(vesk::dplists::Builder kind);
    void ToolButton2Click();
    void ToolButton3Click();
    void blindbtnClick();
    void sratebClick();
    void marlowClick();
    void negPrimeClick();
    void loadpicnamebtnClick();
    void ShowLRadioGClick();
    void PicStartBClick();
    void emotionRGroupClick(int item);
    void picratedonebtnClick();

    // "Final file" for the dot-probe task: the list built while the signed-in
    // participant was signed in; a list built for someone else is cleared first.
    QString idiographicList();

    const vesk::wordrating::Session *session() const { return session_.get(); }
    // The folder the final files are offered in and the code file is written to.
    static QString finalFolder();

  protected:
    void FormShow() override;

  private:
    class PicPresenter;
    std::vector<int> pageAnswers() const;
    void showRatingPage();
    bool postLog();
    bool beginPictureRun();
    void presentPictures(const QStringList &lines, vesk::picrating::Source source,
                         vesk::picrating::Mode mode);
    std::unique_ptr<vesk::kit::TaskRun> run_;    // the rating's row
    std::unique_ptr<vesk::kit::TaskRun> picRun_; // the picture rating's row
    std::unique_ptr<vesk::wordrating::Session> session_;
    std::unique_ptr<PicPresenter> picPresenter_;
    void forgetOtherParticipantsList();
    QString finalOwner_; // who "Final file" was filled for
    int firsttime = 1;
    int eeg_ = 0;
};

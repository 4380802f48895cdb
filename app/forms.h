#pragma once
// The 46 forms of the program, created once at start-up in this order and kept
// for the life of the process. The first one created is the main form.
#include <QStringList>
#include <vector>

class QWidget;
class TSignin;
class TDBform;
class Tlessons;
class TAboutBox;
class Taddform;
class TLesson;
class TAssess;
class THWForm;
class TQuizform;
class Tquestion;
class Tassform;
class TEXPform;
class TDPROBEform;
class TPasswordDlg;
class TINSTFORM;
class TExpdialform;
class TThanks;
class TBlinkForm;
class Tzuform;
class TVideosform;
class TPeltoform;
class TProspective;
class TMPRIME;
class TGinhib;
class TInttrain;
class TOCASSESSF;
class Tseef;
class TVblinkF;
class TlexdecForm;
class Tnegprime;
class TNEWASSESS;
class TPosform;
class TImageform;
class Twmform;
class TCRTform;
class TIABform;
class Tquarvform;
class TAATform;
class Tvidrateform;
class TbeepForm;
class Tstopsignalform;
class Tanalyzeform;
class TgambleForm;
class TEEGform;
class Tsoundfrm;
class Tinternetform;

extern TSignin *Signin;
extern TDBform *DBform;
extern Tlessons *lessons;
extern TAboutBox *AboutBox;
extern Taddform *addform;
extern TLesson *Lesson;
extern TAssess *Assess;
extern THWForm *HWForm;
extern TQuizform *Quizform;
extern Tquestion *question;
extern Tassform *assform;
extern TEXPform *EXPform;
extern TDPROBEform *DPROBEform;
extern TPasswordDlg *PasswordDlg;
extern TINSTFORM *INSTFORM;
extern TExpdialform *Expdialform;
extern TThanks *Thanks;
extern TBlinkForm *BlinkForm;
extern Tzuform *zuform;
extern TVideosform *Videosform;
extern TPeltoform *Peltoform;
extern TProspective *Prospective;
extern TMPRIME *MPRIME;
extern TGinhib *Ginhib;
extern TInttrain *Inttrain;
extern TOCASSESSF *OCASSESSF;
extern Tseef *seef;
extern TVblinkF *VblinkF;
extern TlexdecForm *lexdecform;
extern Tnegprime *negprime;
extern TNEWASSESS *NEWASSESS;
extern TPosform *posForm;
extern TImageform *Imageform;
extern Twmform *wmform;
extern TCRTform *CRTform;
extern TIABform *IABform;
extern Tquarvform *quarvform;
extern TAATform *aatform;
extern Tvidrateform *vidrateform;
extern TbeepForm *beepForm;
extern Tstopsignalform *stopsignalform;
extern Tanalyzeform *analyzeform;
extern TgambleForm *gambleForm;
extern TEEGform *EEGform;
extern Tsoundfrm *soundfrm;
extern Tinternetform *internetform;

namespace vesk {

struct FormEntry {
    const char *className;
    QWidget *instance;
};

// Creates every form in the specified order (once; later calls do nothing).
void createForms();
// The forms in creation order.
std::vector<FormEntry> createdForms();

} // namespace vesk

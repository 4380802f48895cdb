/*
 * Creates the program's forms and keeps them in global pointers that other files reach through the
 * matching extern declarations. Every pointer starts as null, createForms fills them all in one
 * fixed sequence, and createdForms then reports them as class name and widget pairs. createdForms
 * has to run after createForms; before that every instance it returns is null. Adding a form takes
 * four matching edits: an include, a global, a new in createForms and an entry in createdForms,
 * with the last two kept in the same position.
 */
#include "app/forms.h"

#include "analysis/analyzeform.h"
#include "analysis/expform.h"
#include "analysis/seef.h"
#include "app/aboutbox.h"
#include "curriculum/addform.h"
#include "curriculum/assform.h"
#include "curriculum/hwform.h"
#include "curriculum/instform.h"
#include "curriculum/internetform.h"
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "curriculum/passworddlg.h"
#include "curriculum/question.h"
#include "curriculum/quizform.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "data/expdialform.h"
#include "markers/eegform.h"
#include "tasks/attention/posform.h"
#include "tasks/dotprobe/aatform.h"
#include "tasks/dotprobe/dprobeform.h"
#include "tasks/dotprobe/peltoform.h"
#include "tasks/further/blinkform.h"
#include "tasks/further/iabform.h"
#include "tasks/further/imageform.h"
#include "tasks/further/lexdecform.h"
#include "tasks/further/mprime.h"
#include "tasks/further/negprime.h"
#include "tasks/further/prospective.h"
#include "tasks/further/quarvform.h"
#include "tasks/further/vblinkf.h"
#include "tasks/further/videosform.h"
#include "tasks/further/vidrateform.h"
#include "tasks/further/wmform.h"
#include "tasks/further/zuform.h"
#include "tasks/inhibition/beepform.h"
#include "tasks/inhibition/gambleform.h"
#include "tasks/inhibition/ginhib.h"
#include "tasks/inhibition/soundfrm.h"
#include "tasks/inhibition/stopsignalform.h"
#include "tasks/interpretation/crtform.h"
#include "tasks/interpretation/inttrain.h"
#include "tasks/questionnaires/assess.h"
#include "tasks/questionnaires/newassess.h"
#include "tasks/questionnaires/ocassessf.h"

// Static initialisation sets every pointer to null before main runs, so createForms' guard and
// createdForms' early results both start from null.
TSignin *Signin = nullptr;
TDBform *DBform = nullptr;
Tlessons *lessons = nullptr;
TAboutBox *AboutBox = nullptr;
Taddform *addform = nullptr;
TLesson *Lesson = nullptr;
TAssess *Assess = nullptr;
THWForm *HWForm = nullptr;
TQuizform *Quizform = nullptr;
Tquestion *question = nullptr;
Tassform *assform = nullptr;
TEXPform *EXPform = nullptr;
TDPROBEform *DPROBEform = nullptr;
TPasswordDlg *PasswordDlg = nullptr;
TINSTFORM *INSTFORM = nullptr;
TExpdialform *Expdialform = nullptr;
TThanks *Thanks = nullptr;
TBlinkForm *BlinkForm = nullptr;
Tzuform *zuform = nullptr;
TVideosform *Videosform = nullptr;
TPeltoform *Peltoform = nullptr;
TProspective *Prospective = nullptr;
TMPRIME *MPRIME = nullptr;
TGinhib *Ginhib = nullptr;
TInttrain *Inttrain = nullptr;
TOCASSESSF *OCASSESSF = nullptr;
Tseef *seef = nullptr;
TVblinkF *VblinkF = nullptr;
TlexdecForm *lexdecform = nullptr;
Tnegprime *negprime = nullptr;
TNEWASSESS *NEWASSESS = nullptr;
TPosform *posForm = nullptr;
TImageform *Imageform = nullptr;
Twmform *wmform = nullptr;
TCRTform *CRTform = nullptr;
TIABform *IABform = nullptr;
Tquarvform *quarvform = nullptr;
TAATform *aatform = nullptr;
Tvidrateform *vidrateform = nullptr;
TbeepForm *beepForm = nullptr;
Tstopsignalform *stopsignalform = nullptr;
Tanalyzeform *analyzeform = nullptr;
TgambleForm *gambleForm = nullptr;
TEEGform *EEGform = nullptr;
Tsoundfrm *soundfrm = nullptr;
Tinternetform *internetform = nullptr;

namespace vesk {

// Builds each form with new and no parent widget. Nothing in this file deletes them.
void createForms() {
    // Only Signin is checked, which works because Signin is the first pointer assigned. A second
    // call returns at once, even one made from inside a later form's constructor, and that caller
    // would then still see the remaining pointers as null.
    if (Signin) return;
    // Construction order is the order written here. A constructor may only use globals assigned
    // above its own line; those assigned further down are still null when it runs.
    Signin = new TSignin();
    DBform = new TDBform();
    lessons = new Tlessons();
    AboutBox = new TAboutBox();
    addform = new Taddform();
    Lesson = new TLesson();
    Assess = new TAssess();
    HWForm = new THWForm();
    Quizform = new TQuizform();
    question = new Tquestion();
    assform = new Tassform();
    EXPform = new TEXPform();
    DPROBEform = new TDPROBEform();
    PasswordDlg = new TPasswordDlg();
    INSTFORM = new TINSTFORM();
    Expdialform = new TExpdialform();
    Thanks = new TThanks();
    BlinkForm = new TBlinkForm();
    zuform = new Tzuform();
    Videosform = new TVideosform();
    Peltoform = new TPeltoform();
    Prospective = new TProspective();
    MPRIME = new TMPRIME();
    Ginhib = new TGinhib();
    Inttrain = new TInttrain();
    OCASSESSF = new TOCASSESSF();
    seef = new Tseef();
    VblinkF = new TVblinkF();
    lexdecform = new TlexdecForm();
    negprime = new Tnegprime();
    NEWASSESS = new TNEWASSESS();
    posForm = new TPosform();
    Imageform = new TImageform();
    wmform = new Twmform();
    CRTform = new TCRTform();
    IABform = new TIABform();
    quarvform = new Tquarvform();
    aatform = new TAATform();
    vidrateform = new Tvidrateform();
    beepForm = new TbeepForm();
    stopsignalform = new Tstopsignalform();
    analyzeform = new Tanalyzeform();
    gambleForm = new TgambleForm();
    EEGform = new TEEGform();
    soundfrm = new Tsoundfrm();
    internetform = new Tinternetform();
}

// Builds a fresh vector on each call. The entries only borrow the widgets and do not own them, so
// the vector can be dropped freely.
std::vector<FormEntry> createdForms() {
    // Must list the forms in the same order as createForms, because callers are promised creation
    // order. Each static_cast compiles only if the class has QWidget as an accessible base, so a
    // form that stops deriving from QWidget fails to build here. The name strings are plain
    // literals and are not checked against the classes.
    return {
        {"TSignin", static_cast<QWidget *>(Signin)},
        {"TDBform", static_cast<QWidget *>(DBform)},
        {"Tlessons", static_cast<QWidget *>(lessons)},
        {"TAboutBox", static_cast<QWidget *>(AboutBox)},
        {"Taddform", static_cast<QWidget *>(addform)},
        {"TLesson", static_cast<QWidget *>(Lesson)},
        {"TAssess", static_cast<QWidget *>(Assess)},
        {"THWForm", static_cast<QWidget *>(HWForm)},
        {"TQuizform", static_cast<QWidget *>(Quizform)},
        {"Tquestion", static_cast<QWidget *>(question)},
        {"Tassform", static_cast<QWidget *>(assform)},
        {"TEXPform", static_cast<QWidget *>(EXPform)},
        {"TDPROBEform", static_cast<QWidget *>(DPROBEform)},
        {"TPasswordDlg", static_cast<QWidget *>(PasswordDlg)},
        {"TINSTFORM", static_cast<QWidget *>(INSTFORM)},
        {"TExpdialform", static_cast<QWidget *>(Expdialform)},
        {"TThanks", static_cast<QWidget *>(Thanks)},
        {"TBlinkForm", static_cast<QWidget *>(BlinkForm)},
        {"Tzuform", static_cast<QWidget *>(zuform)},
        {"TVideosform", static_cast<QWidget *>(Videosform)},
        {"TPeltoform", static_cast<QWidget *>(Peltoform)},
        {"TProspective", static_cast<QWidget *>(Prospective)},
        {"TMPRIME", static_cast<QWidget *>(MPRIME)},
        {"TGinhib", static_cast<QWidget *>(Ginhib)},
        {"TInttrain", static_cast<QWidget *>(Inttrain)},
        {"TOCASSESSF", static_cast<QWidget *>(OCASSESSF)},
        {"Tseef", static_cast<QWidget *>(seef)},
        {"TVblinkF", static_cast<QWidget *>(VblinkF)},
        {"TlexdecForm", static_cast<QWidget *>(lexdecform)},
        {"Tnegprime", static_cast<QWidget *>(negprime)},
        {"TNEWASSESS", static_cast<QWidget *>(NEWASSESS)},
        {"TPosform", static_cast<QWidget *>(posForm)},
        {"TImageform", static_cast<QWidget *>(Imageform)},
        {"Twmform", static_cast<QWidget *>(wmform)},
        {"TCRTform", static_cast<QWidget *>(CRTform)},
        {"TIABform", static_cast<QWidget *>(IABform)},
        {"Tquarvform", static_cast<QWidget *>(quarvform)},
        {"TAATform", static_cast<QWidget *>(aatform)},
        {"Tvidrateform", static_cast<QWidget *>(vidrateform)},
        {"TbeepForm", static_cast<QWidget *>(beepForm)},
        {"Tstopsignalform", static_cast<QWidget *>(stopsignalform)},
        {"Tanalyzeform", static_cast<QWidget *>(analyzeform)},
        {"TgambleForm", static_cast<QWidget *>(gambleForm)},
        {"TEEGform", static_cast<QWidget *>(EEGform)},
        {"Tsoundfrm", static_cast<QWidget *>(soundfrm)},
        {"Tinternetform", static_cast<QWidget *>(internetform)},
    };
}

} // namespace vesk

#pragma once
// Picture rating: pictures shown one at a time after a fixation cross and an
// optional caption, each with the number the participant writes the rating
// against on paper. The program presents and logs; it takes no response.
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesk::picrating {

constexpr int kSwaps = 1200;
constexpr int kMinFields = 4; // index, picture, class, caption mode
constexpr const char *kOnsetMarker = "1";
constexpr int kOnsetLabJack = 1;

enum class Source { Store, Files }; // "Load from": the picture store or the location's files
enum class Mode { OneCondition, MultipleConditions };

struct PicLine {
    QString line;        // the whole list line
    QString picture;     // field 1
    int cls = 0;         // field 2: 1 positive, 2 threat, 3 neutral
    int captionMode = 0; // field 3: 0 none, 1 field 4, 2 field 5
    QString caption;     // the caption the mode chooses ("" for none)
};

struct Parsed {
    std::vector<PicLine> lines;
    QString error; // names the line and the field; empty when every line is sound
};
// Every line checked before anything is shown; a trailing line break adds none.
Parsed parse(const QStringList &lines);

// Class marker: text for serial and parallel ports, value for the LabJack.
struct ClassMarker {
    QString text;
    int labjack = 0;
};
std::optional<ClassMarker> classMarker(int cls, Mode mode);

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showNumber(const QString &text) = 0;
    // Loads the picture; false when it cannot be found (the picture is cleared).
    virtual bool loadPicture(const QString &name) = 0;
    virtual void showFixation(bool on) = 0;
    virtual void showCaption(const QString &text) = 0; // "" hides it
    virtual void showPicture(bool on) = 0;
    virtual void textMarker(const QString &text, int labjack) = 0;
};

struct Timing {
    int fixMs = 0, captionMs = 0, pictureMs = 0; // FixD, PrimeD, isi
    bool classMarkers = false;                   // EEG > 0
};

// Presents every line (shuffled when randomize is 1) and logs one line each:
// one condition: "j,line"; several: "first,sid,sida,session,date,version,name,line".
void present(Presenter &p, const std::vector<PicLine> &lines, int randomize, const Timing &t, Mode mode,
             const kit::Stamp &stamp, const QString &definition, int first);

} // namespace vesk::picrating

#pragma once
// Per-session summaries of the dot-probe and attention-training lines, and the
// points they give the three charts of the "Graph" page.
#include "analysis/fields.h"

#include <QPointF>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::analysis {

// Points of the three charts (and the level series of the first one). A point
// whose x is NaN marks a gap: the line breaks there (between files).
struct ChartData {
    std::array<std::vector<QPointF>, 3> charts;
    std::vector<QPointF> level;
    void clear();
    void gap();
    bool empty() const;
};

inline constexpr double kMinValidRt = 150.0; // valid reaction times lie strictly between
inline constexpr double kMaxValidRt = 2000.0;
inline constexpr qsizetype kSessionKeyLength = 9; // the day part of the date field

// Dot-probe session summary: trials, accuracy and the bias to threat per session.
class DotProbeSummary {
  public:
    static QString facesHeader();
    static QString wordsHeader();

    // Faces lines count only from program versions above 11; word lines always.
    explicit DotProbeSummary(bool versionAbove11Only) : versionAbove11Only_(versionAbove11Only) {}

    // Starts a new file: the next counted line opens session 1.
    void startFile();
    // Feeds one line of this kind. A field the summary needs that is not a number
    // leaves the summary untouched and returns false with the field named in error.
    bool add(const Fields &f, QStringList &table, ChartData *charts, QString &error);
    // Closes the open session when it holds a trial (end of a file).
    void finishFile(QStringList &table, ChartData *charts);

    int openTrials() const { return trials_; }

  private:
    void close(QStringList &table, ChartData *charts);
    static void copyInto(QString &to, QStringView from); // reuses the capacity of to
    static void addToMean(double &mean, int &n, double value);

    bool versionAbove11Only_;
    int session_ = 0;
    QString key_;
    QString sid_, sida_;
    int trials_ = 0;
    int correct_ = 0;
    double meanT_ = 0, meanU_ = 0, meanUU_ = 0;
    int nT_ = 0, nU_ = 0, nUU_ = 0;
};

// Attention-training session summary: the last line of each session.
class AttentionSummary {
  public:
    static QString header();

    void startFile();
    // plot: also give the charts the line's biases (level above 29, all biases known).
    bool add(QStringView line, const Fields &f, QStringList &table, ChartData *charts, bool plot,
             QString &identity, QString &error);
    void finishFile(QStringList &table);

  private:
    void flushPending(QStringList &table);

    int session_ = 0;
    QString key_;
    QString pendingLine_; // the session's last line; its summary is built when it closes
    int pendingSession_ = 0;
    Fields pendingFields_;
};

} // namespace vesk::analysis

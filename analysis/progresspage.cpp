/*
 * Turns a finished Report into one self-contained HTML page and drives the command that writes it.
 * runProgressCommand collects the export files, oldest first, and feeds them to a ProgressBuilder.
 * It passes the Report to buildPage, then writes the result atomically. buildPage assembles the
 * sections: cards, an adherence chart and table, box plots and tables of outcomes per task and
 * session, flagged runs, and the upload state. The Report is also embedded as a JSON script block,
 * with inline CSS and a table-sorting script. Charts are built as Qt Charts objects, rendered to
 * SVG text by chartSvg and inlined, so the page loads nothing from elsewhere.
 */
#include "analysis/progresspage.h"

#include "app/settings.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsScene>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QValueAxis>
#include <QtSvg/QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace vesk::analysis::progress {

namespace {

// Every report string placed in the markup (cells, card values, problem paths) goes through this,
// so a code or path holding "<" or "&" shows as text.
QString esc(const QString &text) {
    return text.toHtmlEscaped();
}

// NaN becomes an en dash rather than "nan"; the sort script treats that dash as text and so puts
// it after all numbers. Example: num(12.345) gives "12.3", num(qQNaN()) gives "–".
QString num(double v, int decimals = 1) {
    return std::isnan(v) ? QStringLiteral("–") : QString::number(v, 'f', decimals);
}

// The chart drawn by Qt Charts into SVG markup, sized by its view box so the page
// scales it to the column's width.
QString chartSvg(QChart *chart) {
    // A fixed drawing size; the view box set below keeps these proportions while CSS stretches the
    // SVG to the column width.
    const QSize size(720, 340);
    // The same font is set on the title, legend and every axis so all text in the SVG is sized
    // alike, whatever the application default.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    chart->setFont(font);
    QFont title = font;
    title.setPixelSize(14);
    title.setBold(true);
    chart->setTitleFont(title);
    chart->legend()->setFont(font);
    for (QAbstractAxis *axis : chart->axes()) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
    }
    // Without animation the render below draws the chart in its final state.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->resize(size);
    chart->setBackgroundRoundness(0);
    // The scene takes ownership of the chart on addItem and deletes it when it goes out of scope
    // at return, which frees the chart the callers created with new.
    QGraphicsScene scene;
    scene.addItem(chart);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(chart->title());
    {
        // The painter lives in its own block so it ends, and the generator finishes writing the
        // SVG into the buffer, before the buffer is read.
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    QString text = QString::fromUtf8(buffer.data());
    // Inline in HTML: no XML prologue, and the width follows the page.
    const qsizetype start = text.indexOf(QLatin1String("<svg"));
    // Drops whatever precedes the root element, such as the XML declaration, which is not wanted
    // inside HTML; if "<svg" is missing the text is left as is.
    if (start > 0) text = text.mid(start);
    // Only the root tag is edited: its width and height attributes go and viewBox stays, so the
    // .chart CSS rule (width 100%, height auto) sizes it.
    static const QRegularExpression fixedSize(QStringLiteral("\\s(width|height)=\"[^\"]*\""));
    const qsizetype tagEnd = text.indexOf(QLatin1Char('>'));
    QString tag = text.left(tagEnd);
    tag.replace(fixedSize, QString());
    text = tag + QStringLiteral(" class=\"chart\" role=\"img\"") + text.mid(tagEnd);
    return text;
}

// Quartiles of the values (linear interpolation between order statistics).
double quantile(const std::vector<double> &sorted, double q) {
    // Expects values sorted ascending. Example: {10,20,30,40} with q = 0.25 gives at = 0.75, lo =
    // 0, hi = 1, so 10 + 10 × 0.75 = 17.5; q = 0.5 gives at = 1.5, hence 25. A single value is
    // returned for every q.
    if (sorted.empty()) return qQNaN();
    const double at = q * double(sorted.size() - 1);
    const size_t lo = size_t(std::floor(at)), hi = size_t(std::ceil(at));
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

// One outcome shown per task; value returns NaN when a run has no such measure, and such runs are
// then left out.
struct Measure {
    const char *key;   // in the JSON block
    const char *label; // on the page
    double (*value)(const Run &);
};

// The lists are built once and reused. Interpretation shows accuracy as "Desired answers" under
// the same JSON key. Both dot probes and Task::Other get reaction time, accuracy and bias index.
// The -1 defaults of level and points become NaN so they never enter a plot.
const std::vector<Measure> &measuresOf(Task task) {
    static const Measure rt{"meanRt", "Mean reaction time (ms)", [](const Run &r) { return r.meanRt(); }};
    static const Measure acc{"accuracy", "Accuracy (%)", [](const Run &r) { return r.accuracy(); }};
    static const Measure desired{"accuracy", "Desired answers (%)",
                                 [](const Run &r) { return r.accuracy(); }};
    static const Measure level{"level", "Level",
                               [](const Run &r) { return r.level < 0 ? qQNaN() : r.level; }};
    static const Measure points{"points", "Points",
                                [](const Run &r) { return r.points < 0 ? qQNaN() : r.points; }};
    static const Measure bias{"biasIndex", "Bias index (ms)", [](const Run &r) { return r.biasIndex(); }};
    static const std::vector<Measure> game{rt, acc, level}, probe{rt, acc, bias},
        interp{rt, desired, level, points};
    switch (task) {
    case Task::AttentionGame:
        return game;
    case Task::Interpretation:
        return interp;
    default:
        return probe;
    }
}

// Values of one measure by session across participants.
using BySession = std::map<int, std::vector<double>>;
// Only sessions with at least one non-NaN value get an entry, so every vector returned is
// non-empty. Each vector is sorted, which quantile and the front()/back() minimum and maximum used
// by callers rely on.
BySession collect(const Report &report, Task task, const Measure &m) {
    BySession out;
    for (const Participant &p : report.participants)
        for (const Run &r : p.runs) {
            if (r.task != task) continue;
            const double v = m.value(r);
            if (!std::isnan(v)) out[r.session].push_back(v);
        }
    for (auto &[session, values] : out)
        std::sort(values.begin(), values.end());
    return out;
}

// Whiskers are the lowest and highest values, not a multiple of the quartile range, so each
// outlier stretches them.
QString boxPlot(const QString &title, const QString &axisTitle, const BySession &values) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    auto *series = new QBoxPlotSeries;
    QStringList sessions;
    // The 0 and 1 are only placeholders: the first session replaces both, and later ones widen the
    // range.
    double lo = 0, hi = 1;
    bool first = true;
    for (const auto &[session, v] : values) {
        auto *set = new QBoxSet(QString::number(session));
        set->setValue(QBoxSet::LowerExtreme, v.front());
        set->setValue(QBoxSet::LowerQuartile, quantile(v, 0.25));
        set->setValue(QBoxSet::Median, quantile(v, 0.5));
        set->setValue(QBoxSet::UpperQuartile, quantile(v, 0.75));
        set->setValue(QBoxSet::UpperExtreme, v.back());
        series->append(set);
        sessions << QString::number(session);
        lo = first ? v.front() : std::min(lo, v.front());
        hi = first ? v.back() : std::max(hi, v.back());
        first = false;
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(sessions);
    x->setTitleText(QStringLiteral("Session"));
    auto *y = new QValueAxis;
    // Padding is 8% of the span but at least 1. Example: values 400–600 give pad 16 and range
    // 384–616 before nice numbers round it. All values at 50 give 49–51, so a flat series still
    // has an axis.
    const double pad = std::max(1.0, (hi - lo) * 0.08);
    y->setRange(lo - pad, hi + pad);
    y->applyNiceNumbers();
    y->setTitleText(axisTitle);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return chartSvg(chart);
}

// One category per session count from 0 to the plan. Each participant adds to at most one "done"
// bar and one "due" bar.
QString adherenceChart(const Report &report) {
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Participants by sessions done and due"));
    const int planned = report.settings.plannedSessions;
    auto *done = new QBarSet(QStringLiteral("Sessions done"));
    auto *due = new QBarSet(QStringLiteral("Sessions due by today"));
    QStringList categories;
    int most = 1;
    for (int n = 0; n <= planned; ++n) {
        int nDone = 0, nDue = 0;
        for (const Participant &p : report.participants) {
            // Distinct training days, capped at the plan, so a participant with more days than
            // planned is counted in the last category.
            nDone += std::min(int(p.days.size()), planned) == n;
            nDue += p.expected == n;
        }
        *done << nDone;
        *due << nDue;
        // Starts at 1 so the axis is never the empty range 0 to 0.
        most = std::max({most, nDone, nDue});
        categories << QString::number(n);
    }
    auto *series = new QBarSeries;
    series->append(done);
    series->append(due);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText(QStringLiteral("Sessions"));
    auto *y = new QValueAxis;
    y->setRange(0, most);
    // Up to ten, one tick per whole participant. For example, most = 4 gives ticks at 0, 1, 2, 3,
    // 4; above ten Qt picks rounder steps.
    if (most <= 10)
        y->setTickCount(most + 1); // one line per participant
    else
        y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("Participants"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chartSvg(chart);
}

// The id keeps tables apart for the page. The tabindex on each head lets the keyboard reach it,
// and the script then sorts on Enter as on a click.
QString table(const QStringList &heads, const QList<QStringList> &rows, const QString &id) {
    QString html =
        QStringLiteral("<div class=\"scroll\"><table class=\"sortable\" id=\"%1\"><thead><tr>").arg(id);
    for (const QString &h : heads)
        html += QStringLiteral("<th scope=\"col\" tabindex=\"0\">%1</th>").arg(esc(h));
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>%1</td>").arg(esc(cell));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table></div>");
}

// An invalid time, meaning nothing recorded, shows as "never" instead of an empty cell.
QString when(const QDateTime &t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QStringLiteral("never");
}

// Header cells stick to the top of scrolled tables. For print, the scroll limits and sticky heads
// are removed so whole tables print and charts are not split across pages.
const char *kStyle = R"(
:root{--ink:#1d2433;--mute:#5b6577;--line:#d5dae3;--warn:#b3261e;--bg:#f6f7f9}
*{box-sizing:border-box}
body{font:15px/1.45 "DejaVu Sans","Liberation Sans",Arial,sans-serif;color:var(--ink);margin:0;background:var(--bg)}
header{background:#24324a;color:#fff;padding:18px 28px}
header h1{margin:0;font-size:22px}
header p{margin:4px 0 0;color:#cfd7e6}
main{max-width:1280px;margin:0 auto;padding:12px 28px 40px}
section{background:#fff;border:1px solid var(--line);border-radius:6px;padding:14px 18px;margin:16px 0}
h2{font-size:18px;margin:0 0 10px}
h3{font-size:16px;margin:14px 0 8px}
.cards{display:flex;flex-wrap:wrap;gap:12px}
.card{flex:1 1 160px;border:1px solid var(--line);border-radius:6px;padding:10px 12px}
.card b{display:block;font-size:22px}
.charts{display:grid;grid-template-columns:repeat(auto-fill,minmax(420px,1fr));gap:12px}
svg.chart{width:100%;height:auto;display:block}
.scroll{overflow-x:auto;max-height:480px;overflow-y:auto}
table{border-collapse:collapse;width:100%;font-size:14px}
th,td{border-bottom:1px solid var(--line);padding:4px 8px;text-align:left;white-space:nowrap}
th{background:#eef1f5;cursor:pointer;position:sticky;top:0}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
tr.warn td,.warn{color:var(--warn)}
p.note{color:var(--mute);margin:6px 0}
.empty{font-size:18px;padding:24px}
@media print{body{background:#fff;font-size:11pt}header{background:none;color:#000;padding:0}
header p{color:#000}main{max-width:none;padding:0}section{border:none;padding:0;break-inside:auto}
.charts{display:block}svg.chart{max-width:16cm;break-inside:avoid}.scroll{max-height:none;overflow:visible}
th{position:static}}
)";

// Click on a head sorts its table; numbers as numbers, "–" last.
const char *kScript = R"(
document.querySelectorAll("table.sortable th").forEach(function(th){
  function sort(){
    var table=th.closest("table"),body=table.tBodies[0],i=Array.prototype.indexOf.call(th.parentNode.children,th);
    var up=th.getAttribute("aria-sort")!=="ascending";
    table.querySelectorAll("th").forEach(function(h){h.removeAttribute("aria-sort");});
    th.setAttribute("aria-sort",up?"ascending":"descending");
    var rows=Array.prototype.slice.call(body.rows);
    function key(r){var t=r.cells[i].textContent,n=parseFloat(t);return isNaN(n)||!/^-?[0-9.]+$/.test(t)?t:n;}
    rows.sort(function(a,b){var x=key(a),y=key(b);
      if(typeof x===typeof y)return (x<y?-1:x>y?1:0)*(up?1:-1);
      return typeof x==="number"?-1:1;});
    rows.forEach(function(r){body.appendChild(r);});
  }
  th.addEventListener("click",sort);
  th.addEventListener("keydown",function(e){if(e.key==="Enter")sort();});
});
)";

} // namespace

// The whole page is built in memory as one string. The "Data flow" section is built on both paths,
// so a study with no runs still shows its upload state and unreadable files.
QString buildPage(const Report &report) {
    const ProgressSettings &s = report.settings;
    QString body;
    // Every "</" in the JSON becomes "<\/", so a value containing "</script>" cannot close the
    // data block early; JSON reads "\/" back as "/".
    const QString jsonBlock = QString::fromUtf8(QJsonDocument(toJson(report)).toJson(QJsonDocument::Compact))
                                  .replace(QLatin1String("</"), QLatin1String("<\\/"));

    if (report.empty()) {
        body =
            QStringLiteral("<section><p class=\"empty\">No data yet: %1 file(s) read, no training run found. "
                           "The page fills once participants' exports arrive.</p></section>")
                .arg(report.files.size());
    } else {
        int overdue = 0, unfinished = 0, resumed = 0, flagged = 0, runs = 0;
        QList<QStringList> adherence, quality;
        for (const Participant &p : report.participants) {
            overdue += p.overdue;
            unfinished += p.unfinished;
            resumed += p.resumed;
            adherence << QStringList{p.site,
                                     p.code,
                                     QString::number(p.days.size()),
                                     QString::number(p.expected),
                                     p.days.isEmpty() ? QString() : p.days.first().toString(Qt::ISODate),
                                     p.days.isEmpty() ? QString() : p.days.last().toString(Qt::ISODate),
                                     QString::number(p.daysSinceLast),
                                     p.overdue ? QStringLiteral("overdue") : QString(),
                                     QString::number(p.unfinished),
                                     QString::number(p.resumed)};
            for (const Run &r : p.runs) {
                ++runs;
                // Thresholds are exceeded strictly. Example: 40 trials with 9 time-outs is 22.5% >
                // 20 and flagged; 8 time-outs is exactly 20% and not.
                const bool bad =
                    r.timeoutPercent() > s.maxTimeoutPercent || r.fastPercent() > s.maxFastPercent;
                if (!bad) continue;
                ++flagged;
                quality << QStringList{p.site,
                                       p.code,
                                       taskName(r.task),
                                       r.definition,
                                       QString::number(r.session),
                                       r.date.toString(Qt::ISODate),
                                       QString::number(r.trials),
                                       num(r.timeoutPercent()),
                                       num(r.fastPercent())};
            }
        }
        body += QStringLiteral("<section><h2>At a glance</h2><div class=\"cards\">");
        // The value fills %1, in bold, and the label fills %2. A warning adds the "warn" class,
        // which the CSS shows in red.
        const auto card = [&](const QString &label, const QString &value, bool warn = false) {
            body += QStringLiteral("<div class=\"card%3\"><b>%1</b>%2</div>")
                        .arg(esc(value), esc(label), warn ? QStringLiteral(" warn") : QString());
        };
        card(QStringLiteral("participants"), QString::number(report.participants.size()));
        card(QStringLiteral("runs"), QString::number(runs));
        card(QStringLiteral("overdue"), QString::number(overdue), overdue > 0);
        card(QStringLiteral("runs flagged"), QString::number(flagged), flagged > 0);
        card(QStringLiteral("runs left mid-way"), QString::number(unfinished), unfinished > 0);
        card(QStringLiteral("runs continued after a crash"), QString::number(resumed));
        body += QStringLiteral("</div></section>");

        body += QStringLiteral(
                    "<section><h2>Adherence</h2><p class=\"note\">One session due every %1 day(s) from "
                    "the first, %2 in all; overdue after %3 day(s) without one.</p>")
                    .arg(s.intervalDays)
                    .arg(s.plannedSessions)
                    .arg(s.overdueDays);
        body += QStringLiteral("<div class=\"charts\">") + adherenceChart(report) + QStringLiteral("</div>");
        body += table({QStringLiteral("Site"), QStringLiteral("Participant"), QStringLiteral("Sessions"),
                       QStringLiteral("Due"), QStringLiteral("First"), QStringLiteral("Last"),
                       QStringLiteral("Days since last"), QStringLiteral("Status"),
                       QStringLiteral("Left mid-way"), QStringLiteral("Continued after crash")},
                      adherence, QStringLiteral("adherence"));
        body += QStringLiteral("</section>");

        body +=
            QStringLiteral("<section><h2>Outcomes by session</h2><p class=\"note\">Boxes: quartiles across "
                           "participants; whiskers: lowest and highest.</p>");
        // Task::Other is never charted; tasks follow this fixed order on the page.
        for (Task task :
             {Task::AttentionGame, Task::DotProbeFaces, Task::DotProbeWords, Task::Interpretation}) {
            QString charts;
            QList<QStringList> rows;
            for (const Measure &m : measuresOf(task)) {
                const BySession values = collect(report, task, m);
                // A measure that no run of this task carries adds neither a chart nor rows.
                if (values.empty()) continue;
                charts += boxPlot(taskName(task) + QStringLiteral(": ") + QLatin1String(m.label),
                                  QLatin1String(m.label), values);
                for (const auto &[session, v] : values)
                    rows << QStringList{QLatin1String(m.label),
                                        QString::number(session),
                                        QString::number(v.size()),
                                        num(quantile(v, 0.5)),
                                        num(quantile(v, 0.25)),
                                        num(quantile(v, 0.75)),
                                        num(v.front()),
                                        num(v.back())};
            }
            // A task without any values at all gets no heading, so only tasks that ran appear.
            if (rows.isEmpty()) continue;
            body +=
                QStringLiteral("<h3>%1</h3><div class=\"charts\">%2</div>").arg(esc(taskName(task)), charts);
            body +=
                table({QStringLiteral("Measure"), QStringLiteral("Session"), QStringLiteral("Participants"),
                       QStringLiteral("Median"), QStringLiteral("Lower quartile"),
                       QStringLiteral("Upper quartile"), QStringLiteral("Lowest"), QStringLiteral("Highest")},
                      rows, QStringLiteral("outcomes-%1").arg(int(task)));
        }
        body += QStringLiteral("</section>");

        // Each chained arg fills the lowest remaining placeholder, so the thresholds land in the
        // order %1 to %4; the literal "%" after %1 and %3 is not a placeholder and stays.
        body += QStringLiteral(
                    "<section><h2>Data quality</h2><p class=\"note\">Runs with more than %1% time-outs "
                    "(no answer, or %2 ms or slower) or more than %3% answers faster than %4 ms.</p>")
                    .arg(s.maxTimeoutPercent)
                    .arg(s.timeoutMs)
                    .arg(s.maxFastPercent)
                    .arg(s.fastMs);
        if (quality.isEmpty())
            body += QStringLiteral("<p>No run crosses these thresholds.</p>");
        else
            body += table({QStringLiteral("Site"), QStringLiteral("Participant"), QStringLiteral("Task"),
                           QStringLiteral("Definition"), QStringLiteral("Session"), QStringLiteral("Date"),
                           QStringLiteral("Trials"), QStringLiteral("Time-outs (%)"),
                           QStringLiteral("Too fast (%)")},
                          quality, QStringLiteral("quality"));
        body += QStringLiteral("</section>");
    }

    // The time since which exports have waited is shown only when some do; otherwise the cell
    // stays empty.
    QList<QStringList> flow;
    for (const UploadState &u : report.uploads)
        flow << QStringList{u.computer, QString::number(u.waiting),
                            u.waiting ? when(u.oldestWaiting) : QString(), when(u.lastConfirmed),
                            QString::number(u.sentFiles)};
    body += QStringLiteral("<section><h2>Data flow</h2>");
    body +=
        table({QStringLiteral("Computer"), QStringLiteral("Exports waiting"), QStringLiteral("Waiting since"),
               QStringLiteral("Last confirmed upload"), QStringLiteral("Exports sent")},
              flow, QStringLiteral("flow"));
    if (!report.problems.isEmpty()) {
        body += QStringLiteral("<p class=\"warn\">Files that could not be read:</p><ul>");
        for (const QString &p : report.problems)
            body += QStringLiteral("<li>%1</li>").arg(esc(p));
        body += QStringLiteral("</ul>");
    }
    body += QStringLiteral("</section>");

    // The content security policy permits only the inline style and script and data images, so the
    // page loads nothing from elsewhere. The date shown is settings.today, not the clock at
    // writing.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>Study progress</title><style>%1</style></head><body>"
                          "<header><h1>Study progress</h1><p>%2 · %3 file(s), %4 line(s)</p></header>"
                          "<main>%5</main>"
                          "<script type=\"application/json\" id=\"progress-data\">%6</script>"
                          "<script>%7</script></body></html>\n")
        .arg(QLatin1String(kStyle), esc(s.today.toString(Qt::ISODate)), QString::number(report.files.size()),
             QString::number(report.lines), body, jsonBlock, QLatin1String(kScript));
}

// The usage text is shared by both error messages in runProgressCommand.
const char *progressUsage() {
    return "  --progress OUTDIR [EXPORT|FOLDER...]\n"
           "                     the study progress page OUTDIR/progress.html (adherence, outcomes\n"
           "                     by session, data quality, data flow) from the exports given, or\n"
           "                     from the study's exports folder; thresholds: settings progress/...\n";
}

// Returns 2 for usage errors or an output folder that cannot be made. It returns 1 for a failed
// write or for any unreadable or missing input, and 0 otherwise.
int runProgressCommand(const QStringList &arguments, std::FILE *err) {
    QStringList positional;
    for (const QString &a : arguments) {
        // No options are accepted after --progress; anything starting with "--" stops the command
        // before any file is read.
        if (a.startsWith(QLatin1String("--"))) {
            std::fprintf(err, "vesk --progress: unknown option %s\nusage: vesk [--home STUDY]\n%s",
                         qPrintable(a), progressUsage());
            return 2;
        }
        positional << a;
    }
    if (positional.isEmpty()) {
        std::fprintf(err, "usage: vesk [--home STUDY]\n%s", progressUsage());
        return 2;
    }
    const QString outDir = positional.takeFirst();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(err, "vesk --progress: cannot create %s\n", qPrintable(outDir));
        return 2;
    }
    // Without inputs the study's exports folder is read. A missing folder is passed over quietly,
    // so a new study gets an empty page and exit code 0.
    if (positional.isEmpty()) positional << homePath(QStringLiteral("exports"));
    QStringList files;
    int missing = 0;
    for (const QString &p : positional) {
        const QFileInfo info(p);
        // A folder contributes the files findDataFiles returns for it; a plain file is taken as
        // given, whatever its name.
        if (info.isDir())
            files << findDataFiles(p, QStringLiteral("cdat"));
        else if (info.isFile())
            files << p;
        else if (p != homePath(QStringLiteral("exports"))) { // a study without exports yet is no error
            std::fprintf(err, "%s: no such file or folder\n", qPrintable(p));
            ++missing;
        }
    }
    // Older exports first: each holds its machine's database so far.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        // Sorted by modification time ascending, so the builder meets the oldest exports first;
        // stable_sort keeps the argument order for equal times.
        return QFileInfo(a).lastModified() < QFileInfo(b).lastModified();
    });
    std::fprintf(err, "%lld export(s)\n", static_cast<long long>(files.size()));

    ProgressBuilder builder(ProgressSettings::fromSettings());
    builder.setProgressHandler([err](int done, int total, const QString &name) {
        // The carriage return rewrites the same terminal line for each file; the newline after
        // build ends it.
        std::fprintf(err, "\r[%d/%d] %s", done, total, qPrintable(name));
        std::fflush(err);
    });
    // Only this computer's upload state is shown in the Data flow table.
    const Report report = builder.build(files, {uploadStateOfThisComputer()});
    if (!files.isEmpty()) std::fprintf(err, "\n");
    for (const QString &p : report.problems)
        std::fprintf(err, "%s\n", qPrintable(p));
    std::fprintf(err, "%zu participant(s), %lld line(s); drawing the page\n", report.participants.size(),
                 static_cast<long long>(report.lines));

    // QSaveFile writes to a temporary file and replaces progress.html only on commit, so a failed
    // write leaves any previous page in place.
    QSaveFile out(QDir(outDir).filePath(QStringLiteral("progress.html")));
    const QByteArray bytes = buildPage(report).toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(err, "vesk --progress: %s: %s\n", qPrintable(out.fileName()),
                     qPrintable(out.errorString()));
        return 1;
    }
    std::fprintf(err, "wrote %s\n", qPrintable(out.fileName()));
    // The page has been written either way; exit 1 reports that some inputs were unreadable or
    // missing.
    return report.problems.isEmpty() && missing == 0 ? 0 : 1;
}

} // namespace vesk::analysis::progress

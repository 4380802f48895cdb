/*
 * Holds the help pages that explain each export's trial lines. For every file family, a page gives
 * the column positions counted from 1, what the values mean, and reading recipes for two
 * statistics packages. The texts are UTF-8 raw string literals, turned into one static list of
 * titled pages on the first call to dataDefinitions; later calls return that same list. The
 * task-name columns given here (7, 16, 15, 25, 30) sit one above the 0-based positions taskNameOf
 * reads.
 */
#include "analysis/datadefinitions.h"

namespace vesk::analysis {
namespace {

// The column names below follow the trial lines as the tasks write them. The
// per-task files have no header line, so the names are given when reading.
const char *kAns = R"TXT(ATTENTION-TRAINING GAME  (files "Ans_<date time>.csv")

One line per scored trial, 79 comma-separated columns, no header line.
Columns that the summaries use (1-based, as R and SPSS count):
  1 NUM        trial number in the run
  2 sid1       participant number            3 sida      site letters
  4 session    session of the hub            5 date      "dd/mm/yyyy hh:mm:ss"
  6 version    program version               7 expname   game definition (POSANSRA, ...)
  8-14         the seven fields of the trial-list line
 15 response   1, 2, 9, 91, 92              16 level
 17 InputDev                                 18 accuracy  overall accuracy before the trial
 19 points     20-25 panel flags             26 idiographic
 27 ntot       trials so far                 28 rtime     reaction time (ms)
 48 negbias    49 posbias    50 nubias       51 totbias   (-999: not yet computed)
 61 biastype   67 validtrials                72-79 condition means

R
  ans <- read.csv("Ans_13_12_2026 15_04_05.csv", header = FALSE,
                  stringsAsFactors = FALSE, strip.white = TRUE)
  names(ans)[c(1:7, 16, 18, 27, 28, 48:50)] <-
    c("NUM", "sid1", "sida", "session", "date", "version", "expname",
      "level", "accuracy", "ntot", "rtime", "negbias", "posbias", "nubias")
  ans$date <- as.POSIXct(ans$date, format = "%d/%m/%Y %H:%M:%S")
  ans[ans$negbias == -999, c("negbias", "posbias", "nubias")] <- NA

SPSS
  GET DATA /TYPE=TXT /FILE='Ans_13_12_2026 15_04_05.csv'
    /ARRANGEMENT=DELIMITED /DELIMITERS="," /FIRSTCASE=1
    /VARIABLES=V1 TO V79 A40.
  RENAME VARIABLES (V1 V2 V3 V7 V16 V27 V28 V48 V49 V50 =
    NUM sid1 sida expname level ntot rtime negbias posbias nubias).
  ALTER TYPE NUM level ntot rtime negbias posbias nubias (F10.2).
  MISSING VALUES negbias posbias nubias (-999).

Session summary  (files "Ans_sessions_<date time>.csv", with a header line)
  Session, sidn, sida, Date, Version, study, Total Trials, level,
  Accuracy(%), posbias, nubias, negbias  -- the last line of every session.
  R:    s <- read.csv("Ans_sessions_....csv", strip.white = TRUE, check.names = TRUE)
  SPSS: GET DATA /TYPE=TXT /FILE='Ans_sessions_....csv' /ARRANGEMENT=DELIMITED
          /DELIMITERS="," /FIRSTCASE=2 /VARIABLES=Session F4 sidn A12 sida A3
          Date A19 Version F6.2 study A12 TotalTrials F8 level F4 Accuracy F6.2
          posbias F8.2 nubias F8.2 negbias F8.2.

Saved games  (files "Ans_summary_<date time>.csv"): one line per saved game,
  row number, "anssummary", then the columns of the saved-game table in order.
)TXT";

// Four dot-probe file families share this page because their 20 columns are the same. The
// correctness rule pairs foe 1 with resp 2 and foe 2 with resp 1. Reaction times count only
// strictly between 150 and 2000 ms, so 150 and 2000 themselves fall out. Column 15, rtime, is the
// position that rtField 14 reads.
const char *kDotProbe = R"TXT(DOT PROBE  (files "Faces_", "Words_", "IdioP_", "Old_DP_" + date time + ".csv")

One line per trial, 20 comma-separated columns, no header line:
  1 num      trial number             2 ord       line of the trial list
  3 sid      participant number       4 sida      site letters
  5 session                           6 date      "dd/mm/yyyy hh:mm:ss"
  7 version  program version          8 ftype     2 neutral pair, 3 threat above, 4 threat below
  9 pic1     top (left) stimulus     10 pic2      bottom (right) stimulus
 11 foe      probe: 1 "F", else "E"  12 top       probe place: 1 top (left)
 13 resp     1 left (E), 2 right (F), 0 other, 9 no response
 14 soa      ms                      15 rtime     reaction time (ms)
 16 study    DPTRAINN / DPTRAIN faces, IDEODP / IDEODP2 words, dotp idiographic
 17 tottime  ms since the start      18 tmslevel
 19 framewidth                       20 lefttime  ms since the previous trial
A trial is correct when foe 1 and resp 2, or foe 2 and resp 1; reaction times
count when strictly between 150 and 2000 ms.

R
  dp <- read.csv("Faces_13_12_2026 15_04_05.csv", header = FALSE,
                 stringsAsFactors = FALSE, strip.white = TRUE,
                 col.names = c("num", "ord", "sid", "sida", "session", "date",
                               "version", "ftype", "pic1", "pic2", "foe", "top",
                               "resp", "soa", "rtime", "study", "tottime",
                               "tmslevel", "framewidth", "lefttime"))
  dp$correct <- (dp$foe == 1 & dp$resp == 2) | (dp$foe == 2 & dp$resp == 1)
  dp$valid <- dp$correct & dp$rtime > 150 & dp$rtime < 2000

SPSS
  GET DATA /TYPE=TXT /FILE='Faces_13_12_2026 15_04_05.csv'
    /ARRANGEMENT=DELIMITED /DELIMITERS="," /FIRSTCASE=1
    /VARIABLES=num F6 ord F6 sid A12 sida A3 session F3 date A19 version F6.2
      ftype F2 pic1 A40 pic2 A40 foe F2 top F2 resp F2 soa F6 rtime F8
      study A12 tottime F10 tmslevel F2 framewidth F8 lefttime F8.
  COMPUTE correct = (foe = 1 AND resp = 2) OR (foe = 2 AND resp = 1).

Session summaries  ("Faces_sessions_", "Words_sessions_" + date time + ".csv",
with a header line): Session, sidn, sida, Trials, Date (the first 9 characters
of the date), Accuracy(%), XBias (mean RT with the probe away from threat minus
mean RT on neutral pairs, correct trials with valid RT).
  R:    s <- read.csv("Faces_sessions_....csv", strip.white = TRUE)
)TXT";

// ANT lines are named only up to column 7, the task column. The second recipe reads every later
// column as a generic text variable.
const char *kAnt = R"TXT(ATTENTION NETWORK  (files "ant_<date time>.csv")

One line per trial; column 7 holds "ANT". No header line; columns 1-6 are
trial, participant number, site letters, session, date and time, version.

R
  ant <- read.csv("ant_13_12_2026 15_04_05.csv", header = FALSE,
                  stringsAsFactors = FALSE, strip.white = TRUE)
  names(ant)[1:7] <- c("trial", "sid", "sida", "session", "date", "version", "task")

SPSS
  GET DATA /TYPE=TXT /FILE='ant_13_12_2026 15_04_05.csv' /ARRANGEMENT=DELIMITED
    /DELIMITERS="," /FIRSTCASE=1 /VARIABLES=trial F6 sid A12 sida A3 session F3
      date A19 version F6.2 task A8 V8 TO V40 A20.
)TXT";

// Only the six common columns and the task name at column 15 are described. The recipes name those
// and leave the rest as generic variables.
const char *kAat = R"TXT(APPROACH-AVOIDANCE  (files "AAT__<date time>.csv")

One line per trial; column 15 holds the task name (ACAATOCD, TSAATOCD,
PLAATOCD, AATPRAC, TSA2OCDA1). No header line; columns 1-6 are trial,
participant number, site letters, session, date and time, version.

R
  aat <- read.csv("AAT__13_12_2026 15_04_05.csv", header = FALSE,
                  stringsAsFactors = FALSE, strip.white = TRUE)
  names(aat)[c(1:6, 15)] <- c("trial", "sid", "sida", "session", "date",
                              "version", "task")

SPSS
  GET DATA /TYPE=TXT /FILE='AAT__13_12_2026 15_04_05.csv' /ARRANGEMENT=DELIMITED
    /DELIMITERS="," /FIRSTCASE=1 /VARIABLES=V1 TO V40 A40.
  RENAME VARIABLES (V1 V2 V3 V15 = trial sid sida task).
)TXT";

// Three tasks share one page. Working memory and interpretation have files of their own, while
// imagery and letter tasks go to the assessments file. A sentence split at its commas shifts every
// later field, which is why the recipes read with quoting off and pad short rows with fill.
const char *kImagery = R"TXT(IMAGERY, WORKING MEMORY AND INTERPRETATION
  "WM_<date time>.csv"      working memory: column 25 holds WMEMSP, WMPRAC or WMLTR
  "interp_<date time>.csv"  interpretation: column 9 holds the sentence
  imagery and letter tasks go to "Assess_<date time>.csv"

Sentences may contain commas: read them with quoting switched off and keep
the extra columns, or join them again in R:

R
  wm <- read.csv("WM_13_12_2026 15_04_05.csv", header = FALSE,
                 stringsAsFactors = FALSE, strip.white = TRUE, fill = TRUE)
  it <- read.table("interp_13_12_2026 15_04_05.csv", sep = ",", quote = "",
                   fill = TRUE, stringsAsFactors = FALSE,
                   col.names = paste0("V", 1:60))

SPSS
  GET DATA /TYPE=TXT /FILE='WM_13_12_2026 15_04_05.csv' /ARRANGEMENT=DELIMITED
    /DELIMITERS="," /QUALIFIER='"' /FIRSTCASE=1 /VARIABLES=V1 TO V40 A60.
)TXT";

// Covers the files the analysis itself writes, each with a header line. The header names hold
// blanks and brackets, and the first recipe's comment shows the dotted names the reader's tidying
// produces, such as Accuracy... for Accuracy(%).
const char *kAppSummary = R"TXT(SUMMARY FILES (written by the analysis, each with a header line)
  Faces_sessions_<date time>.csv   Session,sidn, sida,Trials,Date,Accuracy(%),XBias-face
  Words_sessions_<date time>.csv   Session,sidn, sida,Trials,Date,Accuracy(%),XBias-word
  Ans_sessions_<date time>.csv     Session,sidn, sida, Date, Version, study,
                                   Total Trials, level, Accuracy(%), posbias, nubias, negbias
Header names hold blanks and brackets: let the reader tidy them.

R
  s <- read.csv("Faces_sessions_13_12_2026 15_04_05.csv", strip.white = TRUE)
  # columns: Session, sidn, sida, Trials, Date, Accuracy..., XBias.face
  aggregate(Accuracy.... ~ sidn, data = s, FUN = mean)

SPSS
  GET DATA /TYPE=TXT /FILE='Faces_sessions_13_12_2026 15_04_05.csv'
    /ARRANGEMENT=DELIMITED /DELIMITERS="," /FIRSTCASE=2
    /VARIABLES=Session F4 sidn A12 sida A3 Trials F6 Date A9 Accuracy F4 XBias F8.
)TXT";

// The assessments file takes every line no other file takes, so its lines differ in length. The
// recipes therefore read it as text, pick rows by the tag in column 2 and pad each chosen row to
// 40 fields. The page also explains the "resumed" line, which joins the two halves of a run
// continued after a crash.
const char *kAppAssess = R"TXT(ASSESSMENTS  (files "Assess_<date time>.csv")

Every line no other file takes: questionnaire answers, the summary rows of the
results tables ("assess", "crtsummary", "dpsummary" rows: row number, table
tag, then the columns in stored order) and tasks without a file of their own.
A run continued after a crash or power cut has one line here that says where
and when: "resumed", participant, site, session, date and time, version, the
trials stored before it, the definition; its trial lines before and after it
are one run, their numbers going on across it.
The first line is "Session,sidn, sida,"; lines differ in length, so read them
as text and split by the tag in column 2:

R
  x <- readLines("Assess_13_12_2026 15_04_05.csv")[-1]
  f <- strsplit(x, ",", fixed = TRUE)
  tag <- vapply(f, function(r) if (length(r) > 1) r[2] else "", "")
  dps <- do.call(rbind, lapply(f[tag == "dpsummary"], `length<-`, 40))

SPSS
  GET DATA /TYPE=TXT /FILE='Assess_13_12_2026 15_04_05.csv'
    /ARRANGEMENT=DELIMITED /DELIMITERS="," /FIRSTCASE=2 /VARIABLES=V1 TO V60 A60.
  SELECT IF (V2 = 'dpsummary').
)TXT";

// Lists the raw outputs and the command-line calls that write the same files as the Parse button,
// one call each for a folder of exports, a decoded text file and the raw total.
const char *kAppRaw = R"TXT(RAW FILES
  raw.tot        every decoded line of every export, CR LF line ends ("Raw export")
  *.BADcdat      exports that failed "Test cdats" (damaged or foreign)
  *.txt          decoded exports, analysed with "txt (decrypted files)"

Command line (same files as the "Parse" button):
  vesk --analyze OUTDIR FOLDER              .cdat exports under FOLDER
  vesk --analyze --type 3 OUTDIR FILE.txt   decoded text
  vesk --analyze --type 12 OUTDIR FOLDER    OUTDIR/raw.tot

R
  raw <- readLines("raw.tot")
  dp  <- read.csv(text = grep(",DPTRAINN,", raw, value = TRUE), header = FALSE)
)TXT";

// After the six common columns, flanker columns are described in order rather than by number. The
// exception is the task name at column 30, FLANKER or FLANKERL, which taskNameOf reads at position
// 29.
const char *kFlanker = R"TXT(FLANKER  (files "Flanker_", "Old_Flanker_" + date time + ".csv")

Cue-and-flanker lines: columns 1-6 trial, participant number, site letters,
session, date and time, version; then the trial-list line (its own columns),
the shuffle position, response (1 left, 2 right, 9 none), reaction time,
marker value, marker port, six panel flags, two definition values, the task
name (column 30: FLANKER or FLANKERL), jitter, target side, good trial,
running time, frame width and time since the previous response.

R
  fl <- read.csv("Flanker_13_12_2026 15_04_05.csv", header = FALSE,
                 stringsAsFactors = FALSE, strip.white = TRUE)
  names(fl)[c(1:6, 30)] <- c("trial", "sid", "sida", "session", "date",
                             "version", "task")

SPSS
  GET DATA /TYPE=TXT /FILE='Flanker_13_12_2026 15_04_05.csv'
    /ARRANGEMENT=DELIMITED /DELIMITERS="," /FIRSTCASE=1 /VARIABLES=V1 TO V36 A20.
)TXT";

} // namespace

// Returns the pages by const reference to one list built on the first call, so each string is
// converted from UTF-8 only once.
const QList<DefinitionPage> &dataDefinitions() {
    // Each entry pairs a title with its text, and the pages are listed in the order given here.
    static const QList<DefinitionPage> pages{
        {QStringLiteral("ANS"), QString::fromUtf8(kAns)},
        {QStringLiteral("dot probe"), QString::fromUtf8(kDotProbe)},
        {QStringLiteral("ANT"), QString::fromUtf8(kAnt)},
        {QStringLiteral("AAT"), QString::fromUtf8(kAat)},
        {QStringLiteral("Imgery"), QString::fromUtf8(kImagery)},
        {QStringLiteral("App/Summary files"), QString::fromUtf8(kAppSummary)},
        {QStringLiteral("App/Assessments"), QString::fromUtf8(kAppAssess)},
        {QStringLiteral("App/Raw files"), QString::fromUtf8(kAppRaw)},
        {QStringLiteral("Flanker"), QString::fromUtf8(kFlanker)},
    };
    // Every call returns this same list, so callers may keep the reference.
    return pages;
}

} // namespace vesk::analysis

/*
 * Turns compact column lists into typed columns and holds every study table as one list built on
 * first use. buildTables writes each table as a spec string. table hands that string to
 * parseColumns, which splits it into comma groups, takes each group's last word as the type for
 * typed and expands each name through expandRange. studyTables keeps the result in a
 * function-local static, so a malformed spec throws std::logic_error on the first call, not at
 * load. tableSchema and createStudyTables both read that list; createStudyTables creates one
 * file's tables and their indexes in a single transaction.
 */
#include "data/schema.h"

#include <QRegularExpression>
#include <stdexcept>

namespace vesk::db {
namespace {

// Maps one type word to a column. "text(20)" becomes Text with size 20 and "fixed(3)" becomes
// FixedText with size 3 through the regex. Any other word must be a key of the plain table and
// gets size 0. An unknown word such as "varchar" throws std::logic_error, which stops the whole
// table list from being built.
Column typed(const QString &name, const QString &type) {
    static const QRegularExpression sized(QStringLiteral("^(text|fixed)\\((\\d+)\\)$"));
    if (const auto m = sized.match(type); m.hasMatch())
        return {name, m.captured(1) == QLatin1String("text") ? ColumnType::Text : ColumnType::FixedText,
                m.captured(2).toInt()};
    static const QHash<QString, ColumnType> plain = {
        {QStringLiteral("integer"), ColumnType::Integer},   {QStringLiteral("short"), ColumnType::Short},
        {QStringLiteral("auto"), ColumnType::AutoInc},      {QStringLiteral("float"), ColumnType::Float},
        {QStringLiteral("memo"), ColumnType::Memo},         {QStringLiteral("picture"), ColumnType::Picture},
        {QStringLiteral("blob"), ColumnType::Blob},         {QStringLiteral("date"), ColumnType::Date},
        {QStringLiteral("datetime"), ColumnType::DateTime}, {QStringLiteral("boolean"), ColumnType::Boolean},
    };
    const auto it = plain.find(type);
    if (it == plain.end()) throw std::logic_error("unknown column type in schema: " + type.toStdString());
    return {name, *it, 0};
}

// "q1..q150" -> q1, q2, ..., q150; a plain name stays itself.
QStringList expandRange(const QString &word) {
    // Without "..", the word is a single name and comes back as a one-item list.
    const int dots = word.indexOf(QLatin1String(".."));
    if (dots < 0) return {word};
    // The lazy prefix leaves all trailing digits to the number: "q301" splits into "q" and 301,
    // and "QResp2" into "QResp" and 2.
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)$"));
    const auto a = numbered.match(word.left(dots));
    const auto b = numbered.match(word.mid(dots + 2));
    // Both ends need the same prefix, so "q1..Q5" throws. A start above the end gives an empty
    // list and adds no columns, and the numbers are rewritten without leading zeros.
    if (!a.hasMatch() || !b.hasMatch() || a.captured(1) != b.captured(1))
        throw std::logic_error("bad column range in schema: " + word.toStdString());
    QStringList names;
    // Bounds are inclusive, so "Q198..Q204" yields seven names, Q198 through Q204.
    for (int i = a.captured(2).toInt(); i <= b.captured(2).toInt(); ++i)
        names << a.captured(1) + QString::number(i);
    return names;
}

// The five task slots of one session: sNt1, sNt1N, ..., sNt5, sNt5N.
QString slots(int session, int firstSlot = 1) {
    QStringList parts;
    // Each slot is a text(20) column followed by its integer N column; session 3 gives "s3t1
    // text(20), s3t1N integer" up to s3t5N. A firstSlot of 2 leaves out slot 1.
    for (int t = firstSlot; t <= 5; ++t)
        parts << QStringLiteral("s%1t%2 text(20), s%1t%2N integer").arg(session).arg(t);
    return parts.join(QStringLiteral(", "));
}

QString regsColumns() {
    // The three words before the last "float" in this group are all names, so update, userwhere
    // and progt become three float columns. Appending groups in sequence fixes the stored column
    // order.
    QString s = QStringLiteral("sid float, sida text(3), tdate date, edate datetime, veskver float, "
                               "username text(20), password text(128), update userwhere progt float");
    for (int n = 1; n <= 5; ++n)
        s += QStringLiteral(", ") + slots(n);
    s += QStringLiteral(", t1..t13 integer");
    for (int n = 6; n <= 9; ++n)
        s += QStringLiteral(", ") + slots(n);
    // Slot 1 of sessions 10 to 12 is declared here by hand, names first and N columns after, so
    // the loop below starts those sessions at slot 2. Their column order therefore differs from
    // sessions 1 to 9.
    s += QStringLiteral(", wmwords wmsecond imp memo, wmhave imphave dphave integer, dp memo"
                        ", s10t1 s11t1 s12t1 text(20), s10t1N s11t1N s12t1N integer");
    for (int n = 10; n <= 12; ++n)
        s += QStringLiteral(", ") + slots(n, 2);
    s += QStringLiteral(", studyord1..studyord5 integer, assessord integer");
    return s;
}

// Parses the spec while the list is built. The indexed names are kept as given and become CREATE
// INDEX statements in createStudyTables, so each must name a column of this table or the creation
// fails.
TableSchema table(const char *name, StudyFile file, const QString &columns, QStringList indexed = {}) {
    return {QString::fromLatin1(name), file, parseColumns(columns), std::move(indexed)};
}

std::vector<TableSchema> buildTables() {
    using F = StudyFile;
    // Tables are pushed in the order they are created and exported: main-file tables first, then
    // the two media-file tables.
    std::vector<TableSchema> t;
    t.push_back(table(
        "EXP", F::Main,
        QStringLiteral(
            "id auto, name text(10), isi fixt break initial end float, inst help memo, randomize idiographic "
            "float, "
            "trials memo, stypes breakD PrimeD MaskD Leaveon DoubleS InputDev MinRT MaxRT PtTISI FixD float, "
            "trialsL text(126), debrief memo, whatisit float, info memo, "
            "stmdirection distchange shadechange respwindow trialchunck rlevelchange clevelchange "
            "alevelchange integer, "
            "winaccu float, tottrials whatexp mlevelchange framewidth simulate simaccu integer, "
            "simVTR simVTP somVTNC simIVTR simIVTP simIVTNC simVPR simVPP simVPNC simIVPR simIVPP simIVPNC "
            "simVUR simVUP simVUNC simIVUR simIVUP simIVUNC integer, "
            "TMS FMRI autosave ttype dosound dispcolor doboxes awaythreat towardpos bidirection newacc "
            "integer, "
            "probecolor fixationcolor wordcolor boxborder float, "
            "simmeanrt simsd simflankert simflankerp simflankeru blevelchange EEG integer, "
            "cserver1 cserver2 cserver3 username1 username2 username3 password1 password2 password3 "
            "text(20), "
            "stretchpic autosizepic widepic heightpic integer"),
        {QStringLiteral("name")}));
    // The run table: faces is the memo that receives a run's trial lines, and edate stays empty
    // until the run ends.
    t.push_back(table(
        "assess", F::Main,
        QStringLiteral(
            "sid integer, sida text(3), session integer, tdate edate datetime, veskver float, faces memo, "
            "meanrt accu float, sit semo suds sat srr memo, QResp1 float, QResp2..QResp6 text(20)")));
    t.push_back(table(
        "Veskpic2", F::Main,
        QStringLiteral("ID float, PIC1 picture, fname text(10), Picture picture, Filename Folder text(255), "
                       "Description memo"),
        {QStringLiteral("fname"), QStringLiteral("Filename")}));
    t.push_back(table(
        "VESK", F::Main,
        QStringLiteral("id sid integer, sida text(3), veskver float, info memo, infob picture, info2 memo, "
                       "info2b picture, info3 memo, info3b picture, hwr sass TL Addinfo hw SQuiz memo, "
                       "Qans1..Qans6 float, AAns1 AAns2 float, tdate edate datetime, "
                       "spexam pdexam ocdexam gadexam depexam ptsdexam memo, "
                       "spexamb pdexamb ocdexamb gadexamb depexamb ptsdexamb picture, zuodesc text(50)"),
        {QStringLiteral("sid")}));
    t.push_back(
        table("CRT", F::Main,
              QStringLiteral(
                  "ID SID integer, SIDA text(3), NUM SNUM STYPEN integer, SET text(1), STYPE text(4), "
                  "AMBIG text(74), OPT1..OPT4 text(20), QUES1..QUES3 text(37), "
                  "SOPT1..SOPT4 COPT1..COPT4 ROPT1..ROPT4 integer, POPT1..POPT4 float, RAMBIG short, "
                  "SOA integer, PSENT float, RRT1..RRT48 integer, QUES4..QUES8 text(37), OPT5 text(20)")));
    // Indexed on sid and username, which gives the indexes regs_sid and regs_username.
    t.push_back(table("regs", F::Main, regsColumns(), {QStringLiteral("sid"), QStringLiteral("username")}));
    t.push_back(
        table("items", F::Main,
              QStringLiteral(
                  "ID auto, sid integer, sida text(3), session integer, tdate edate datetime, veskver float, "
                  "q1..q150 Q151..Q196 Q206 Q197 Q205 Q198..Q204 Q207..Q219 short")));
    t.push_back(table(
        "items2", F::Main,
        QStringLiteral("ID sid float, sida text(3), session float, tdate edate datetime, veskver float, "
                       "q301..q500 float")));
    t.push_back(table(
        "items3", F::Main,
        QStringLiteral(
            "id sid float, sida text(3), session float, tdate edate date, veskver float, q501..q700 float")));
    t.push_back(
        table("newq", F::Main,
              QStringLiteral(
                  "id auto, sid integer, sida text(3), session integer, tdate datetime, qid qnum integer, "
                  "qinst qitem qopt memo, qans1..qans4 integer, veskver float")));
    // Shared by the veskmedia table of both files; tableSchema tells the two apart only by the
    // file argument.
    const QString media =
        QStringLiteral("id auto, type float, media blob, filename text(30), folder text(40), "
                       "Description text(30), word text(15), code text(4), YESNO float");
    t.push_back(table("veskmedia", F::Main, media));
    // Nothing reads or writes its columns; it carries the columns of every results row.
    t.push_back(table(
        "ocss", F::Main,
        QStringLiteral(
            "id auto, sid integer, sida text(3), session integer, tdate edate datetime, veskver float")));
    t.push_back(table(
        "vidrate", F::Main,
        QStringLiteral(
            "id auto, sid integer, sida fixed(3), session integer, tdate edate datetime, veskver float, "
            "progt integer, whivid fixed(25), likevid easyvid seepic hearvid helpyou recommend integer, "
            "whyrec maintop1 maintop2 maintop3 fixed(256), vfq1..vfq50 integer")));
    // Common leading columns of the four summary tables. The trailing ", " lets each table append
    // its own groups and still form one spec.
    const QString results =
        QStringLiteral("ID float, sid integer, sida text(3), session integer, edate tdate datetime, "
                       "veskver float, ");
    t.push_back(table(
        "summary", F::Main,
        results +
            QStringLiteral(
                "meanrt1..meanrt12 meanrtt1..meanrtt12 meanrtp1..meanrtp12 float, level integer, accuracy "
                "float, "
                "ntot points integer, posw1..posw5 negw1..negw5 neutw1..neutw5 text(20), "
                "awaythreat towardpos randtrain mythreshold integer, mygame text(20), overallrt overallrt2 "
                "float, "
                "meanrtCF1..meanrtCF12 meanrtTCF1..meanrtTCF12 meanrtPCF1..meanrtPCF12 "
                "meanrtIF1..meanrtIF12 meanrtTIF1..meanrtTIF12 meanrtPIF1..meanrtPIF12 float, "
                "ntotflanker_CF integer, overallrt_CF overallrt2_CF float, name text(20), ntotflanker_IF "
                "integer, "
                "overallrt_IF overallrt2_IF float, goodntot totcorr totincorr totcrnnum toternnum integer, "
                "toternsum totcrnsum toternsum2 totcrnsum2 toternsum_cz totcrnsum_cz toternsum2_cz "
                "totcrnsum2_cz float")));
    t.push_back(table(
        "crtsummary", F::Main,
        results +
            QStringLiteral(
                "rtposY rtnegY rtneuY rtunY rtposN rtnegN rtneuN rtunN float, "
                "CposY CnegY CneuY CunY CposN CnegN CneuN CunN integer, "
                "rtposright rtnegright rtneuright rtunright rtposleft rtnegleft rtneuleft rtunleft float, "
                "Cposright Cnegright Cneuright Cunright Cposleft Cnegleft Cneuleft Cunleft "
                "CposrightR CnegrightR CneurightR CunrightR CposleftR CnegleftR CneuleftR CunleftR integer, "
                "level integer, accuracy float, ntot points awaythreat towardpos randtrain mythreshold "
                "integer, "
                "mygame text(20), overallrt overallrt2 float, name text(20), "
                "rtposrightL rtnegrightL rtneurightL rtunrightL rtposleftL rtnegleftL rtneuleftL rtunleftL "
                "float, "
                "CposrightL CnegrightL CneurightL CunrightL CposleftL CnegleftL CneuleftL CunleftL "
                "CposrightRL CnegrightRL CneurightRL CunrightRL CposleftRL CnegleftRL CneuleftRL CunleftRL "
                "integer, "
                "sentpre senttrain sentpost text(400)")));
    t.push_back(table(
        "aatsummary", F::Main,
        results +
            QStringLiteral(
                "rtpushneg rtpushpos rtpushneu rtpullneg rtpullpos rtpullneu rtleftneg rtleftpos rtleftneu "
                "rtrightneg rtrightpos rtrightneu float, "
                "Cpushneg Cpushpos Cpushneu Cpullneg Cpullpos Cpullneu Cleftneg Cleftpos Cleftneu "
                "Crightneg Crightpos Crightneu CpushnegR CpushposR CpushneuR CpullnegR CpullposR CpullneuR "
                "CleftnegR CleftposR CleftneuR CrightnegR CrightposR CrightneuR integer, level integer, "
                "accuracy float, "
                "ntot points awaythreat towardpos randtrain mythreshold integer, mygame text(20), "
                "overallrt overallrt2 float, name text(20)")));
    t.push_back(table(
        "dpsummary", F::Main,
        results + QStringLiteral("level integer, dnt dnb ndt ndb nnt nnb float, totn integer, overallrt "
                                 "overallrt2 accuracy float, "
                                 "name text(20), Ndnt Ndnb Nndt Nndb Nnnt Nnnb float, totcorrect integer")));
    // Second file: the template of the media lessons, and its own media store.
    t.push_back(table("temp", F::Media, QStringLiteral("id auto, info memo, infob blob")));
    // Has the same name as the main file's veskmedia, so a lookup without StudyFile::Media finds
    // the main one.
    t.push_back(table("veskmedia", F::Media, media));
    return t;
}
} // namespace

// Empty groups from doubled or trailing commas are skipped. A group needs at least a name and a
// type, so "sid" alone throws. For example, "tdate edate datetime" gives two DateTime columns, and
// "q1..q3 short" gives q1, q2 and q3 as Short.
std::vector<Column> parseColumns(const QString &spec) {
    std::vector<Column> columns;
    for (const QString &group : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = group.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            throw std::logic_error("column without a type in schema: " + group.toStdString());
        const QString type = words.takeLast();
        for (const QString &w : words)
            for (const QString &name : expandRange(w))
                columns.push_back(typed(name, type));
    }
    return columns;
}

const std::vector<TableSchema> &studyTables() {
    // Built once on the first call and kept for the program's life, so the returned reference and
    // the pointers from tableSchema stay valid.
    static const std::vector<TableSchema> tables = buildTables();
    return tables;
}

const TableSchema *tableSchema(const QString &name, StudyFile file) {
    // Linear search over one file's tables with case-insensitive names, so "Assess" finds
    // "assess"; the result is nullptr when no table matches.
    for (const TableSchema &t : studyTables())
        if (t.file == file && t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

bool createStudyTables(Database &db, StudyFile file) {
    // All of the file's tables and indexes go into one transaction, so a failure leaves none of
    // them created.
    if (!db.beginTransaction()) return false;
    for (const TableSchema &t : studyTables()) {
        if (t.file != file) continue;
        bool ok = db.createTable(t.name, t.columns);
        for (const QString &c : t.indexedColumns) {
            if (!ok) break;
            // Index names join table and column, as in regs_sid, and every name is quoted.
            ok = db.exec(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                             .arg(quoteName(t.name + QLatin1Char('_') + c), quoteName(t.name), quoteName(c)));
        }
        if (!ok) {
            // The failing step's message is read before the rollback and put back after it, so the
            // caller's lastError names the step that failed.
            const QString why = db.lastError();
            db.rollback();
            db.setError(why);
            return false;
        }
    }
    return db.commit();
}

} // namespace vesk::db

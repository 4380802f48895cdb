/*
 * A two-tab form for working with the study's databases. On the first tab, a read-only grid
 * follows table 3 through its data source. Each record change decodes that row's Picture bytes
 * into a preview label, whose size, stretching and auto-sizing come from three drop-downs; chosen
 * image files are stored as pictures in the same table. The second tab drives a separate side
 * database of pictures or sounds: it opens or creates the file, steps through its rows (showing
 * the picture or playing the sound), runs typed SQL, writes chosen files into consecutive rows,
 * gathers a folder's files as pending statements to commit, backs the file up and deletes it. The
 * constructor makes the form's StudyTables the current study, and the destructor puts the previous
 * one back.
 */
#include "data/dbform.h"
#include "data/runrecord.h"
#include "data/studytables.h"

#include "app/dialogs.h"
#include "app/settings.h"
#include "data/memorysound.h"
#include "data/picturestore.h"
#include "data/study.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vesk::db;

namespace {
// Several files from one dialog; under a scripted responder the answer's text
// holds the paths one per line.
QStringList openFileNames(QWidget *parent, const QString &caption, const QString &filter) {
    // Under a scripted responder, the single-answer call stands in for the dialog. Empty lines are
    // skipped, so "a.jpg\n\nb.jpg" gives two paths, and an empty answer gives none, just as a
    // cancelled dialog does.
    if (vesk::ui::hasResponder()) {
        const QString answer = vesk::ui::openFileName(parent, caption, vesk::homeDir(), filter);
        return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return QFileDialog::getOpenFileNames(parent, caption, vesk::homeDir(), filter);
}

// Each helper sets an object name so the widget can be looked up by that name, for instance with
// findChild.
QPushButton *button(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QComboBox *choice(QWidget *parent, const char *name, const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

// Plain text format keeps text put into these labels, such as file names and descriptions read
// from the side database, from being read as rich text.
QLabel *label(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// kImageSizes and kImageSizeValues are parallel and must change together. The drop-down index
// picks the entry at the same position, so index 2, "300 x 400", gives QSize(300, 400).
const QStringList kImageSizes = {QStringLiteral("201 x 161"), QStringLiteral("200 x 200"),
                                 QStringLiteral("300 x 400"), QStringLiteral("400 x 400"),
                                 QStringLiteral("480 x 640")};
const QSize kImageSizeValues[] = {{201, 161}, {200, 200}, {300, 400}, {400, 400}, {480, 640}};

} // namespace

// Installs the message-box reporter only when none exists. It then swaps in its own StudyTables as
// the current study, copies the study's twenty tables and sources into members, builds both tabs,
// and wires the preview and the shutdown.
TDBform::TDBform(QWidget *parent) : VForm(QStringLiteral("DBform"), QStringLiteral("DBform"), parent) {
    // Database errors reach the user as a message box, unless someone listens already.
    if (!errorReporterInstalled())
        setErrorReporter([](const QString &message) {
            vesk::ui::messageBox(nullptr, QMessageBox::Warning, QStringLiteral("VESK database"), message);
        });
    // The study's connections and tables, reached by name through vesk::db::study().
    study_ = new StudyTables(this);
    // setStudy returns the study that was current; it is kept so the destructor can restore it.
    previousStudy_ = setStudy(study_);
    ABSDatabase1 = &study_->mainDatabase();
    ABSDatabase2 = &study_->mediaDatabase();
    // Arrays of member addresses let one loop fill the twenty table and source members. The study
    // numbers them from 1, so slot i takes table(i + 1).
    Dataset **tables[20] = {&ABSTable1,  &ABSTable2,  &ABSTable3,  &ABSTable4,  &ABSTable5,
                            &ABSTable6,  &ABSTable7,  &ABSTable8,  &ABSTable9,  &ABSTable10,
                            &ABSTable11, &ABSTable12, &ABSTable13, &ABSTable14, &ABSTable15,
                            &ABSTable16, &ABSTable17, &ABSTable18, &ABSTable19, &ABSTable20};
    DataSource **sources[20] = {&DataSource1,  &DataSource2,  &DataSource3,  &DataSource4,  &DataSource5,
                                &DataSource6,  &DataSource7,  &DataSource8,  &DataSource9,  &DataSource10,
                                &DataSource11, &DataSource12, &DataSource13, &DataSource14, &DataSource15,
                                &DataSource16, &DataSource17, &DataSource18, &DataSource19, &DataSource20};
    for (int i = 0; i < 20; ++i) {
        *tables[i] = study_->table(i + 1);
        *sources[i] = study_->source(i + 1);
    }

    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    auto *absPage = new QWidget(PageControl1);
    absPage->setObjectName(QStringLiteral("AbsPage"));
    auto *sqlitePage = new QWidget(PageControl1);
    sqlitePage->setObjectName(QStringLiteral("SqlitePage"));
    PageControl1->addTab(absPage, QStringLiteral("Abs db"));
    PageControl1->addTab(sqlitePage, QStringLiteral("Sqlite db"));
    buildAbsPage(absPage);
    buildSqlitePage(sqlitePage);

    // The memo is parented to the form but placed in no layout and hidden; its binding still ties
    // it to the faces field of DataSource2.
    DBMemo1 = new DBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setWordWrap(false);
    DBMemo1->bind(DataSource2, QStringLiteral("faces"));
    DBMemo1->hide();

    // Every record change reported by DataSource3 refreshes the picture preview.
    connect(DataSource3, &DataSource::recordChanged, this, &TDBform::ABSTable3AfterScroll);
    // Close the files cleanly when the program ends (the WAL is folded back in).
    if (QCoreApplication::instance())
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            study_->close();
            side_.close();
        });
    resize(1000, 720);
}

TDBform::~TDBform() {
    // Stops any sound the side-database page started before the form goes away.
    stopMemorySound();
    // Restores the previous study only while this form's study is still current, so a study
    // installed later is left in place.
    if (vesk::db::study() == study_) setStudy(previousStudy_);
    // Nothing may call back into this half-destroyed form, and the bound
    // controls go before the datasets they show.
    for (int n = 1; n <= 20; ++n)
        dataSource(n)->disconnect(this);
    if (QCoreApplication::instance()) qApp->disconnect(this);
    // The study tables are the form's first child, so the base class's child deletion would
    // destroy them before the tabs and the memo. Deleting these two first keeps bound controls
    // from outliving their datasets.
    delete PageControl1;
    delete DBMemo1;
}

// Maps a 1-based number to its table member: table(3) is ABSTable3, while 0 or 21 give nullptr.
Dataset *TDBform::table(int n) const {
    Dataset *const all[20] = {ABSTable1,  ABSTable2,  ABSTable3,  ABSTable4,  ABSTable5,
                              ABSTable6,  ABSTable7,  ABSTable8,  ABSTable9,  ABSTable10,
                              ABSTable11, ABSTable12, ABSTable13, ABSTable14, ABSTable15,
                              ABSTable16, ABSTable17, ABSTable18, ABSTable19, ABSTable20};
    return n >= 1 && n <= 20 ? all[n - 1] : nullptr;
}

DataSource *TDBform::dataSource(int n) const {
    DataSource *const all[20] = {DataSource1,  DataSource2,  DataSource3,  DataSource4,  DataSource5,
                                 DataSource6,  DataSource7,  DataSource8,  DataSource9,  DataSource10,
                                 DataSource11, DataSource12, DataSource13, DataSource14, DataSource15,
                                 DataSource16, DataSource17, DataSource18, DataSource19, DataSource20};
    return n >= 1 && n <= 20 ? all[n - 1] : nullptr;
}

void TDBform::FormShow() {
    // Opening table 3 when the form is shown gives the grid and the preview their rows.
    ABSTable3->open();
}

// ---------------------------------------------------------------- pictures

bool TDBform::LoadFileToDB(const QString &FilePath) {
    // storePictureFile returns an empty string on success and the failure text otherwise. On
    // failure the message names the file, and nothing is added to the list.
    const QString failure = storePictureFile(*ABSTable3, FilePath);
    if (!failure.isEmpty()) {
        vesk::ui::ShowMessage(failure + QStringLiteral("\nwhile trying to load ") + FilePath);
        return false;
    }
    // Only the file name, without its folder, goes into the loaded-files list.
    LoadedFilesLB->addItem(QFileInfo(FilePath).fileName());
    return true;
}

QImage TDBform::pictureByName(const QString &name) {
    return vesk::db::pictureByName(*ABSTable3, name);
}

bool TDBform::showPicture(QLabel *target, const QString &name) {
    // A name with no decodable picture clears the target and returns false, so a stale image never
    // stays shown.
    const QImage image = pictureByName(name);
    if (image.isNull()) {
        target->clear();
        return false;
    }
    target->setPixmap(QPixmap::fromImage(image));
    return true;
}

// ---------------------------------------------------------------- "Abs db" page

void TDBform::buildAbsPage(QWidget *page) {
    auto *grid = new QGridLayout(page);
    DBGrid1 = new DBGrid(page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    // Bound to DataSource3, the same source whose record changes drive the preview.
    DBGrid1->bind(DataSource3);
    Image1 = label(page, "Image1");
    Image1->setFixedSize(201, 161);
    Image1->setFrameShape(QFrame::Box);
    LoadImageB = button(page, "LoadImageB", QStringLiteral("Load Image"));
    DeleteImageB = button(page, "DeleteImageB", QStringLiteral("Delete Image"));
    ImageSizeCB = choice(page, "ImageSizeCB", kImageSizes);
    AutoStretchCB = choice(page, "AutoStretchCB", {QStringLiteral("No"), QStringLiteral("Yes")});
    AutoSizeCB = choice(page, "AutoSizeCB", {QStringLiteral("No"), QStringLiteral("Yes")});
    LoadedFilesLB = new QListWidget(page);
    LoadedFilesLB->setObjectName(QStringLiteral("LoadedFilesLB"));

    auto *controls = new QVBoxLayout;
    controls->addWidget(LoadImageB);
    controls->addWidget(DeleteImageB);
    controls->addWidget(new QLabel(QStringLiteral("Image size"), page));
    controls->addWidget(ImageSizeCB);
    controls->addWidget(new QLabel(QStringLiteral("Auto Stretch"), page));
    controls->addWidget(AutoStretchCB);
    controls->addWidget(new QLabel(QStringLiteral("Auto Size"), page));
    controls->addWidget(AutoSizeCB);
    controls->addWidget(new QLabel(QStringLiteral("Loaded files"), page));
    controls->addWidget(LoadedFilesLB);
    grid->addWidget(DBGrid1, 0, 0);
    grid->addLayout(controls, 0, 1);
    grid->addWidget(Image1, 1, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);

    connect(LoadImageB, &QPushButton::clicked, this, &TDBform::LoadImageBClick);
    connect(DeleteImageB, &QPushButton::clicked, this, &TDBform::DeleteImageBClick);
    connect(ImageSizeCB, &QComboBox::currentIndexChanged, this, &TDBform::ImageSizeCBChange);
    connect(AutoStretchCB, &QComboBox::currentIndexChanged, this, &TDBform::AutoStretchCBChange);
    connect(AutoSizeCB, &QComboBox::currentIndexChanged, this, &TDBform::AutoSizeCBChange);
}

void TDBform::LoadImageBClick() {
    const QStringList files =
        openFileNames(this, QStringLiteral("Load Image"),
                      QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif);;All files (*)"));
    // Files are stored one by one. A failure shows a message for that file, and the loop goes on
    // with the next.
    for (const QString &f : files)
        LoadFileToDB(f);
}

void TDBform::DeleteImageBClick() {
    // Removes a row only when the table opens and has a current row (recNo above zero); an empty
    // table deletes nothing.
    if (ABSTable3->open() && ABSTable3->recNo() > 0) ABSTable3->remove();
}

void TDBform::ImageSizeCBChange() {
    const int i = ImageSizeCB->currentIndex();
    // The range check also covers index -1, which a combo box reports when it has no current item.
    if (i >= 0 && i < static_cast<int>(std::size(kImageSizeValues)))
        Image1->setFixedSize(kImageSizeValues[i]);
}

void TDBform::AutoStretchCBChange() {
    // Index 1 is "Yes". Otherwise the picture is drawn at its natural size inside the fixed-size
    // label.
    Image1->setScaledContents(AutoStretchCB->currentIndex() == 1);
}

void TDBform::AutoSizeCBChange() {
    // With auto size on and a picture shown, the label takes the picture's size, so a 640 x 480
    // image makes a 640 x 480 label. Otherwise, or with no picture, it returns to the size chosen
    // in ImageSizeCB.
    if (AutoSizeCB->currentIndex() == 1 && !Image1->pixmap().isNull())
        Image1->setFixedSize(Image1->pixmap().size());
    else
        ImageSizeCBChange();
}

void TDBform::ABSTable3AfterScroll() {
    // A closed table, or no current row (recNo below 1), clears the preview instead of reading the
    // Picture field.
    if (!ABSTable3->isOpen() || ABSTable3->recNo() < 1) {
        Image1->clear();
        return;
    }
    // The wait cursor covers reading and decoding. The set and restore wrap a single call, so they
    // stay paired as long as showPreview returns normally.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showPreview(ABSTable3->fieldByName(QStringLiteral("Picture")).asBytes());
    QApplication::restoreOverrideCursor();
}

void TDBform::showPreview(const QByteArray &jpeg) {
    // Empty bytes skip decoding. Data that fails to decode also gives a null image, and either
    // case clears the label.
    const QImage image = jpeg.isEmpty() ? QImage() : QImage::fromData(jpeg);
    if (image.isNull()) {
        Image1->clear();
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    // With auto size on, the label is resized to each decoded picture, overriding the size chosen
    // in the drop-down.
    if (AutoSizeCB->currentIndex() == 1) Image1->setFixedSize(image.size());
}

// ---------------------------------------------------------------- "Sqlite db" page

void TDBform::buildSqlitePage(QWidget *page) {
    auto *grid = new QGridLayout(page);
    SqliteFileE = new QLineEdit(QLatin1String(kSideFile), page);
    SqliteFileE->setObjectName(QStringLiteral("SqliteFileE"));
    // Index 0 means pictures, index 1 sounds that play when a row is shown, and index 2 sounds
    // shown without playing. sqliteKind maps 1 and 2 to the same kind.
    FileTypeCB = choice(page, "FileTypeCB",
                        {QStringLiteral("Pictures (.jpg)"), QStringLiteral("Sounds (.wav)"),
                         QStringLiteral("Sounds Silent (.wav)")});
    OpenSqliteB = button(page, "OpenSqliteB", QStringLiteral("Open (Create) SQLite dbase"));
    PriorSqliteB = button(page, "PriorSqliteB", QStringLiteral("<<"));
    NextSqliteB = button(page, "NextSqliteB", QStringLiteral(">>"));
    SqlE = new QLineEdit(page);
    SqlE->setObjectName(QStringLiteral("SqlE"));
    ExecSqlB = button(page, "ExecSqlB", QStringLiteral("Execute sql"));
    LoadImageSqliteB = button(page, "LoadImageSqliteB", QStringLiteral("Load Image Sqlite"));
    // Index 0 ("Yes") writes into existing rows. Index 1 ("No") first runs the typed statement, as
    // LoadImageSqliteBClick shows.
    ReplaceImageCB = choice(page, "ReplaceImageCB", {QStringLiteral("Yes"), QStringLiteral("No")});
    GetFilesB = button(page, "GetFilesB", QStringLiteral("Get files"));
    CommitB = button(page, "CommitB", QStringLiteral("Commit"));
    BackupSqlB = button(page, "BackupSqlB", QStringLiteral("Backup Sql"));
    DeleteDbB = button(page, "DeleteDbB", QStringLiteral("Delete Db"));
    StatementsM = new QPlainTextEdit(page);
    StatementsM->setObjectName(QStringLiteral("StatementsM"));
    StatementsM->setReadOnly(true);
    StatementsM->setLineWrapMode(QPlainTextEdit::NoWrap);
    SqliteFilenameL = label(page, "SqliteFilenameL");
    SqliteIDL = label(page, "SqliteIDL");
    SqliteFnameL = label(page, "SqliteFnameL");
    SqliteDescriptionL = label(page, "SqliteDescriptionL");
    SqliteImage = label(page, "SqliteImage");
    SqliteImage->setFixedSize(300, 240);
    SqliteImage->setScaledContents(true);
    SqliteImage->setFrameShape(QFrame::Box);

    auto *top = new QHBoxLayout;
    top->addWidget(SqliteFileE, 1);
    top->addWidget(FileTypeCB);
    top->addWidget(OpenSqliteB);
    top->addWidget(PriorSqliteB);
    top->addWidget(NextSqliteB);
    auto *sql = new QHBoxLayout;
    sql->addWidget(SqlE, 1);
    sql->addWidget(ExecSqlB);
    auto *tools = new QHBoxLayout;
    tools->addWidget(LoadImageSqliteB);
    tools->addWidget(new QLabel(QStringLiteral("Replace Image?"), page));
    tools->addWidget(ReplaceImageCB);
    tools->addWidget(GetFilesB);
    tools->addWidget(CommitB);
    tools->addWidget(BackupSqlB);
    tools->addWidget(DeleteDbB);
    tools->addStretch();
    auto *row = new QVBoxLayout;
    row->addWidget(SqliteFilenameL);
    row->addWidget(SqliteIDL);
    row->addWidget(SqliteFnameL);
    row->addWidget(SqliteDescriptionL);
    row->addWidget(SqliteImage);
    row->addStretch();
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addLayout(sql, 1, 0, 1, 2);
    grid->addLayout(tools, 2, 0, 1, 2);
    grid->addWidget(StatementsM, 3, 0);
    grid->addLayout(row, 3, 1);
    grid->setColumnStretch(0, 1);

    connect(OpenSqliteB, &QPushButton::clicked, this, &TDBform::OpenSqliteBClick);
    connect(PriorSqliteB, &QPushButton::clicked, this, &TDBform::PriorSqliteBClick);
    connect(NextSqliteB, &QPushButton::clicked, this, &TDBform::NextSqliteBClick);
    connect(ExecSqlB, &QPushButton::clicked, this, &TDBform::ExecSqlBClick);
    connect(LoadImageSqliteB, &QPushButton::clicked, this, &TDBform::LoadImageSqliteBClick);
    connect(GetFilesB, &QPushButton::clicked, this, &TDBform::GetFilesBClick);
    connect(CommitB, &QPushButton::clicked, this, &TDBform::CommitBClick);
    connect(BackupSqlB, &QPushButton::clicked, this, &TDBform::BackupSqlBClick);
    connect(DeleteDbB, &QPushButton::clicked, this, &TDBform::DeleteDbBClick);
    // Switching between the two sound types keeps the current row (the
    // interpretation form steps to a row silently, then plays it).
    connect(FileTypeCB, &QComboBox::currentIndexChanged, this, [this] {
        // Only a change of kind reloads the rows. Going from index 1 to 2, or back, leaves
        // sideRows_ and sideIndex_ as they were, since both are Sounds.
        if (side_.isOpen() && sqliteKind() != loadedKind_) loadSqliteRows();
    });
}

SideDatabase::Kind TDBform::sqliteKind() const {
    return FileTypeCB->currentIndex() == 0 ? SideDatabase::Kind::Pictures : SideDatabase::Kind::Sounds;
}

QString TDBform::sqlitePath() const {
    const QString name = SqliteFileE->text().trimmed();
    // A relative name such as "side.db" is placed under the home folder by vesk::homePath; an
    // absolute path is used as typed.
    return QFileInfo(name).isAbsolute() ? name : vesk::homePath(name);
}

void TDBform::loadSqliteRows() {
    // loadedKind_ records which kind sideRows_ holds, and the file-type handler compares against
    // it.
    loadedKind_ = sqliteKind();
    sideRows_ = side_.rows(loadedKind_);
    // Starts at the first row, or at -1 when there are none, which showSqliteRow treats as nothing
    // to show.
    sideIndex_ = sideRows_.empty() ? -1 : 0;
    showSqliteRow();
}

void TDBform::showSqliteRow() {
    // Any index outside the rows, including -1, blanks every label and the image.
    if (sideIndex_ < 0 || sideIndex_ >= static_cast<int>(sideRows_.size())) {
        SqliteFilenameL->clear();
        SqliteIDL->clear();
        SqliteFnameL->clear();
        SqliteDescriptionL->clear();
        SqliteImage->clear();
        return;
    }
    const auto &r = sideRows_[static_cast<size_t>(sideIndex_)];
    SqliteFilenameL->setText(r.filename);
    SqliteIDL->setText(QString::number(r.id));
    SqliteFnameL->setText(r.fname);
    SqliteDescriptionL->setText(r.description);
    // Media is fetched for each shown row, but only index 0 decodes it as a JPG and only index 1
    // plays it. Index 2 shows the row's text silently.
    const QByteArray bytes = side_.media(sqliteKind(), r.id);
    if (FileTypeCB->currentIndex() == 0) {
        const QImage image = QImage::fromData(bytes, "JPG");
        if (image.isNull())
            SqliteImage->clear();
        else
            SqliteImage->setPixmap(QPixmap::fromImage(image));
    } else if (FileTypeCB->currentIndex() == 1) {
        // sqliteSoundMode is clamped to 0..2 before becoming a SoundMode, so a setting of 5 plays
        // with mode 2.
        playWavFromMemory(bytes, static_cast<SoundMode>(std::clamp(sqliteSoundMode, 0, 2)));
    }
}

void TDBform::OpenSqliteBClick() {
    const QString path = sqlitePath();
    // An existing file is opened, and a missing one is created after a notice. On failure the
    // error is shown, and the rows already loaded stay as they were.
    if (QFileInfo::exists(path)) {
        if (!side_.open(path)) {
            vesk::ui::ShowMessage(side_.lastError());
            return;
        }
    } else {
        vesk::ui::ShowMessage(QStringLiteral("The database does not exist, creating...."));
        if (!side_.create(path)) {
            vesk::ui::ShowMessage(side_.lastError());
            return;
        }
    }
    loadSqliteRows();
}

void TDBform::PriorSqliteBClick() {
    // No rows means nothing was loaded or the table is empty, so the user gets a message instead
    // of a move.
    if (sideRows_.empty()) {
        vesk::ui::ShowMessage(QStringLiteral("Table not initialised. Click Test Sqlite 3 to create it."));
        return;
    }
    // At the first row the index stays put, and the row is shown again, which replays a sound.
    if (sideIndex_ > 0) --sideIndex_;
    showSqliteRow();
}

void TDBform::NextSqliteBClick() {
    if (sideRows_.empty()) {
        vesk::ui::ShowMessage(QStringLiteral("Table not initialised. Click Test Sqlite 3 to create it."));
        return;
    }
    // With 3 rows and the index at 2, the index stays at 2 and the row is shown again.
    if (sideIndex_ + 1 < static_cast<int>(sideRows_.size())) ++sideIndex_;
    showSqliteRow();
}

void TDBform::ExecSqlBClick() {
    const QString path = sqlitePath();
    // A missing file is created empty here, but no statement runs; the user has to press the
    // button again.
    if (!QFileInfo::exists(path)) {
        side_.createEmpty(path);
        vesk::ui::ShowMessage(QStringLiteral("The database does not exist. Press created db to create it."));
        return;
    }
    // Reopens when the field names a different file from the open one, or when nothing is open.
    if ((side_.path() != path || !side_.isOpen()) && !side_.open(path)) {
        vesk::ui::ShowMessage(side_.lastError());
        return;
    }
    // Running what the experimenter typed is this button's job.
    if (!side_.execute(SqlE->text())) vesk::ui::ShowMessage(side_.lastError());
    // Rows are reloaded even after a failed statement, so the view always returns to the first
    // row.
    loadSqliteRows();
}

void TDBform::LoadImageSqliteBClick() {
    const QString path = sqlitePath();
    if (!QFileInfo::exists(path)) {
        vesk::ui::ShowMessage(SqliteFileE->text() +
                              QStringLiteral(" does not exist. Click create Sqlite  to create it."));
        return;
    }
    if ((side_.path() != path || !side_.isOpen()) && !side_.open(path)) {
        vesk::ui::ShowMessage(side_.lastError());
        return;
    }
    const SideDatabase::Kind kind = sqliteKind();
    // With nothing loaded yet, the rows are read first so there is a row to write into.
    if (sideRows_.empty()) loadSqliteRows();
    // With "No" chosen, the typed statement runs first, and the index is kept or moved one row on
    // if rows were added. With 5 rows at index 2, an insert gives 6 rows and index 3; from an
    // empty table (index -1), one insert gives index 0.
    if (ReplaceImageCB->currentIndex() == 1) {
        const size_t before = sideRows_.size();
        const int at = sideIndex_;
        if (!side_.execute(SqlE->text())) {
            vesk::ui::ShowMessage(QStringLiteral("Make sure your sql statemtn is corrent"));
            return;
        }
        sideRows_ = side_.rows(kind);
        sideIndex_ = std::min(at, static_cast<int>(sideRows_.size()) - 1);
        if (sideRows_.size() > before) sideIndex_ = std::min(at + 1, static_cast<int>(sideRows_.size()) - 1);
    }
    const QString filter = kind == SideDatabase::Kind::Pictures ? QStringLiteral("Pictures (*.jpg)")
                                                                : QStringLiteral("Sounds (*.wav)");
    const QStringList files = openFileNames(this, QStringLiteral("Load Image Sqlite"), filter);
    // Files go into consecutive rows starting at the current one: three files from index 4 fill
    // rows 4, 5 and 6. The index advances only when another file remains, and the loop stops with
    // a message when the rows run out.
    for (int i = 0; i < files.size(); ++i) {
        if (sideIndex_ < 0 || sideIndex_ >= static_cast<int>(sideRows_.size())) {
            vesk::ui::ShowMessage(QStringLiteral("Table is at end of file."));
            break;
        }
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly) ||
            !side_.storeMedia(kind, sideRows_[static_cast<size_t>(sideIndex_)].id, f.readAll())) {
            // A file that would not open reports its own error and path; a store that failed
            // reports the database error. Either one stops the loop, and files already stored stay
            // stored.
            vesk::ui::ShowMessage(f.isOpen() ? side_.lastError()
                                             : f.errorString() + QStringLiteral("\n") + files[i]);
            break;
        }
        if (i + 1 < files.size()) {
            if (sideIndex_ + 1 >= static_cast<int>(sideRows_.size())) {
                vesk::ui::ShowMessage(QStringLiteral("Table is at end of file."));
                break;
            }
            ++sideIndex_;
        }
    }
    // Shows the last row written, or the unchanged current row when nothing was written.
    showSqliteRow();
}

void TDBform::GetFilesBClick() {
    const QString folder = vesk::ui::existingDirectory(this, QStringLiteral("Get files"), vesk::homeDir());
    if (folder.isEmpty()) return;
    const SideDatabase::Kind kind = sqliteKind();
    // A pending batch belongs to one kind. Choosing a folder under another kind discards the
    // earlier statements and their text.
    if (kind != pendingKind_) {
        pending_.clear();
        StatementsM->clear();
        pendingKind_ = kind;
    }
    const QString path = sqlitePath();
    // The database is opened when the file exists. The result is not checked, and the scan runs
    // either way.
    if (QFileInfo::exists(path) && (side_.path() != path || !side_.isOpen())) side_.open(path);
    // listFiles also receives the files already pending. Each found file adds one statement line
    // and one pending entry, so scanning several folders builds one batch.
    const auto found = side_.listFiles(folder, kind, pending_);
    for (const auto &f : found) {
        StatementsM->appendPlainText(SideDatabase::statementText(f, kind));
        pending_.push_back(f);
    }
}

void TDBform::CommitBClick() {
    const QString path = sqlitePath();
    if (!QFileInfo::exists(path)) {
        vesk::ui::ShowMessage(SqliteFileE->text() +
                              QStringLiteral(" does not exist. Click create Sqlite  to create it."));
        return;
    }
    if ((side_.path() != path || !side_.isOpen()) && !side_.open(path)) {
        vesk::ui::ShowMessage(side_.lastError());
        return;
    }
    // Commits under pendingKind_, the kind the batch was gathered under, not the drop-down's
    // current choice. On failure the batch is kept, so the commit can be retried.
    if (!side_.commit(pending_, pendingKind_)) {
        vesk::ui::ShowMessage(side_.lastError());
        return;
    }
    pending_.clear();
    StatementsM->clear();
    // After a commit, rows are reloaded for whichever kind the drop-down now shows.
    loadSqliteRows();
}

void TDBform::BackupSqlBClick() {
    const QString path = sqlitePath();
    if (!QFileInfo::exists(path)) {
        vesk::ui::ShowMessage(QStringLiteral("File ") + SqliteFileE->text() +
                              QStringLiteral(" does not exist."));
        return;
    }
    if ((side_.path() != path || !side_.isOpen()) && !side_.open(path)) {
        vesk::ui::ShowMessage(side_.lastError());
        return;
    }
    // The backup is written as vesksqlitebak.db in the same folder as the database file.
    if (!side_.backupTo(QFileInfo(path).dir().filePath(QStringLiteral("vesksqlitebak.db"))))
        vesk::ui::ShowMessage(side_.lastError());
}

void TDBform::DeleteDbBClick() {
    const QString path = sqlitePath();
    const QString name = SqliteFileE->text();
    if (!QFileInfo::exists(path)) {
        vesk::ui::ShowMessage(QStringLiteral("File ") + name + QStringLiteral(" does not exist."));
        return;
    }
    if (vesk::ui::MessageDlg(QStringLiteral("Do you really want to delete ") + name + QStringLiteral("?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The sound stops and the database closes before the files are removed. The page is blanked so
    // no row from the deleted file stays shown.
    stopMemorySound();
    side_.close();
    sideRows_.clear();
    sideIndex_ = -1;
    showSqliteRow();
    // Besides the main file, the "-wal" and "-shm" files that SQLite keeps beside a database in
    // write-ahead mode are removed. A missing one is simply skipped.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

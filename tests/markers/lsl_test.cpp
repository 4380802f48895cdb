// Markers over Lab Streaming Layer: a whole task run with EEG 4 read by a pylsl
// inlet, the same run on a serial port mirrored into the stream, the stream's
// description, a recording by streamtap, and VESK without the library. LSL
// stays on this machine: machine scope, the loopback and a session of its own.
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/thanks.h"
#include "data/study.h"
#include "markerfixture.h"
#include "markers/eegform.h"
#include "markers/lslmarkers.h"
#include "markers/taskmarkers.h"
#include "support/pty.h"
#include "support/taskfixture.h"
#include "tasks/inhibition/beepengine.h"
#include "tasks/inhibition/beepform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace vesk;

namespace {

QString lslSetupDir() {
    return QStringLiteral(VESK_SOURCE_DIR "/.lsl");
}

// Written before liblsl is first loaded in this process, which reads it once.
class LocalLsl : public ::testing::Environment {
  public:
    void SetUp() override {
        const QString config = dir_.filePath(QStringLiteral("lsl.cfg"));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[ports]\nIPv6 = disable\n[multicast]\nResolveScope = machine\n"
                               "ListenAddress = 127.0.0.1\n[lab]\nKnownPeers = {127.0.0.1}\n"
                               "SessionID = vesk-markers-test-%1\n[log]\nlevel = -1\n")
                    .arg(::getpid())
                    .toUtf8());
        f.close();
        qputenv("LSLAPICFG", QFile::encodeName(config));
    }

  private:
    QTemporaryDir dir_;
};
const auto *const localLsl = ::testing::AddGlobalTestEnvironment(new LocalLsl);

bool lslInstalled() {
    return QFileInfo::exists(markers::lslLibraryPath()) && QFileInfo::exists(lslSetupDir() + "/py");
}

// A Python peer with pylsl on the library VESK loads.
class Peer {
  public:
    Peer(const QString &script, const QStringList &args) {
        QFile pathFile(lslSetupDir() + "/python.path");
        QString python = QStringLiteral("/usr/bin/python3");
        if (pathFile.open(QIODevice::ReadOnly)) python = QString::fromUtf8(pathFile.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYLSL_LIB"), markers::lslLibraryPath());
        env.insert(QStringLiteral("PYTHONPATH"), lslSetupDir() + "/py");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(python,
                       QStringList{QStringLiteral(VESK_SOURCE_DIR "/tests/markers/") + script} + args);
    }
    ~Peer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess &process() { return process_; }

  private:
    QProcess process_;
};

// Waits (in wall time: the peer runs outside the virtual clock) for a line of a file.
QStringList linesOnceHas(const QString &path, const QString &line, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.contains(line)) return lines;
        }
        QThread::msleep(50);
    }
    return {};
}

QStringList fieldsOf(const QStringList &lines, const QString &tag) {
    for (const QString &l : lines)
        if (l.startsWith(tag + '\t')) return l.split('\t').mid(1);
    return {};
}

// The markers an inlet read: text and time stamp.
std::vector<std::pair<QString, double>> markersOf(const QStringList &lines) {
    std::vector<std::pair<QString, double>> out;
    for (const QString &l : lines)
        if (l.startsWith("M\t")) {
            const QStringList f = l.split('\t');
            out.emplace_back(f.value(1), f.value(2).toDouble());
        }
    return out;
}

TEST(LslSourceId, SameFolderAndStudyGiveTheSameId) {
    const QString a = markers::lslSourceId("/srv/vesk", "veskdb.abs");
    struct Case {
        const char *folder;
        const char *study;
        bool same;
    } cases[] = {{"/srv/vesk", "veskdb.abs", true},
                 {"/srv/vesk/", "veskdb.abs", true},
                 {"/srv/./vesk", "veskdb.abs", true},
                 {"/srv/vesk2", "veskdb.abs", false},
                 {"/srv/vesk", "other.abs", false}};
    for (const Case &c : cases)
        EXPECT_EQ(markers::lslSourceId(c.folder, c.study) == a, c.same) << c.folder << " " << c.study;
    EXPECT_TRUE(a.startsWith("vesk-markers-"));
}

class LslTaskRun : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        if (!lslInstalled()) GTEST_SKIP() << "liblsl and pylsl are not installed (scripts/setup-lsl)";
    }
    TbeepForm *form() { return TaskTest::form<TbeepForm>("beepForm"); }
    markers::LslMarkerOutlet &outlet() { return EEGform->ports.lsl; }
};

// The oddball run (151 trials, a stimulus and an answer marker each) with EEG 4,
// and with EEG 1 mirrored: the inlet reads every marker in order, with the time it
// was sent, and the serial port the same codes.
TEST_F(LslTaskRun, EveryMarkerOfARunReachesAnInletInOrder) {
    struct Case {
        const char *eeg;
        bool mirror;
        const char *streamName; // nullptr: the default
        const char *definition;
    } cases[] = {{"4", false, nullptr, "REST"}, {"1", true, "Booth 2 markers", "RESTMIRROR"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eeg);
        test::Pty pty;
        ASSERT_FALSE(pty.path().isEmpty());
        setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
        setSetting(QStringLiteral("markers/lslMirror"), c.mirror);
        if (c.streamName)
            setSetting(QStringLiteral("markers/lslStreamName"), QString::fromUtf8(c.streamName));
        Thanks->hide();
        addDefinition(c.definition, {{"EEG", c.eeg}, {"PrimeD", "1000"}, {"MaskD", "1000"}});
        ASSERT_TRUE(launch(c.definition, "beepForm"));
        ASSERT_TRUE(outlet().isOpen()) << EEGform->Memo1->toPlainText().toStdString();

        QTemporaryDir dir;
        const QString out = dir.filePath("inlet.txt");
        const QString sourceId = markers::lslSourceId(homeDir(), QString::fromLatin1(db::kMainFile));
        Peer inlet("lsl_inlet.py", {"--source-id", sourceId, "--count", "302", "--out", out});
        const QStringList ready = linesOnceHas(out, "READY", 60);
        ASSERT_FALSE(ready.isEmpty()) << "the inlet found no stream";
        EXPECT_EQ(fieldsOf(ready, "I"), (QStringList{c.streamName ? c.streamName : "VESK Markers", "Markers",
                                                     "1", "0.0", "3", sourceId}));
        EXPECT_EQ(fieldsOf(ready, "D"), (QStringList{"15.56", "12345678", "ABC", c.definition}));

        const double before = outlet().now();
        form()->breathrestRgroup->button(2)->click();
        click(form()->oddballstartbutton);
        for (int t = 0; t < 151; ++t)
            press(form()->XOButton, t % 2 ? Qt::RightButton : Qt::LeftButton, 300);
        const double after = outlet().now();
        ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

        const QStringList lines = trialLines();
        ASSERT_EQ(lines.size(), 151);
        QString expected; // the stimulus marker, then the answer marker, per trial
        for (int t = 0; t < 151; ++t) {
            expected += beep::stimulusFor(lines[t].split(',').value(11).toInt(), 1) == "[]" ? '2' : '5';
            expected += t % 2 ? '9' : '7';
        }
        const QStringList got = linesOnceHas(out, "DONE", 60);
        const auto seen = markersOf(got);
        QString texts;
        double last = before;
        for (const auto &[text, stamp] : seen) {
            texts += text;
            EXPECT_GE(stamp, last);
            last = stamp;
        }
        EXPECT_LE(last, after);
        EXPECT_EQ(seen.size(), 302u);
        EXPECT_EQ(texts, expected);
        if (c.mirror) {
            EXPECT_EQ(QString::fromLatin1(pty.read(302)), expected);
        }
    }
}

class LslMarkerForm : public test::MarkerFormTest {};

// Which kinds feed the outlet: EEG 4 always, a port kind only when mirrored.
TEST_F(LslMarkerForm, KindsThatSendToTheOutlet) {
    struct Case {
        int eeg;
        bool mirror;
        bool toLsl;
    } cases[] = {{4, false, true}, {4, true, true}, {1, false, false}, {1, true, true},
                 {2, true, true},  {3, true, true}, {0, true, false},  {5, true, false}};
    for (const Case &c : cases) {
        setSetting(QStringLiteral("markers/lslMirror"), c.mirror);
        EXPECT_EQ(markers::TaskMarkers(c.eeg).toLsl(), c.toLsl) << c.eeg << " " << c.mirror;
    }
}

// Without the library a task runs on: each start says once why nothing is sent.
TEST_F(LslMarkerForm, MissingLibraryIsLoggedAndTheTaskRunsOn) {
    setSetting(QStringLiteral("markers/lslLibrary"), homePath("no-such/liblsl.so"));
    setSetting(QStringLiteral("markers/serialDeviceTemplate"), homePath("no-tty"));
    setSetting(QStringLiteral("markers/lslMirror"), true);
    form->ports.lsl.close();
    for (int eeg : {4, 1}) {
        const markers::TaskMarkers markers(eeg);
        markers.start();
        markers.send(12);
        markers.send(QStringLiteral("13"));
    }
    EXPECT_FALSE(form->ports.lsl.isOpen());
    const QString unavailable = "LSL unavailable: cannot load " + homePath("no-such/liblsl.so");
    EXPECT_EQ(form->Memo1->toPlainText().count(unavailable), 2) << form->Memo1->toPlainText().toStdString();
}

// A recorder that is looking for the stream before the task starts gets the run's
// very first marker: the run waits for it to connect; with none there, the run
// starts after the bounded wait, and the log says which happened.
TEST_F(LslMarkerForm, ARecorderWaitingBeforeTheRunGetsItsFirstMarker) {
    if (!lslInstalled()) GTEST_SKIP() << "liblsl and pylsl are not installed (scripts/setup-lsl)";
    const QString sourceId = markers::lslSourceId(homeDir(), QString::fromLatin1(db::kMainFile));
    for (const bool recorder : {true, false}) {
        SCOPED_TRACE(recorder ? "recorder" : "none");
        form->Memo1->clear();
        form->ports.lsl.close(); // a new outlet, as at the first run of the program
        setSetting(QStringLiteral("markers/lslConsumerWaitSeconds"), recorder ? 5.0 : 0.5);
        QTemporaryDir dir;
        const QString out = dir.filePath("inlet.txt");
        std::unique_ptr<Peer> inlet;
        if (recorder) {
            inlet = std::make_unique<Peer>("lsl_inlet.py", QStringList{"--source-id", sourceId, "--count",
                                                                       "2", "--seconds", "20", "--out", out});
            ASSERT_FALSE(linesOnceHas(out, "RESOLVING", 60).isEmpty()) << "the recorder did not start";
        }
        const markers::TaskMarkers markers(4);
        markers.start();
        markers.send(1);
        markers.send(2);
        const QString log = form->Memo1->toPlainText();
        if (recorder) {
            const auto seen = markersOf(linesOnceHas(out, "DONE", 60));
            ASSERT_EQ(seen.size(), 2u) << log.toStdString();
            EXPECT_EQ(seen[0].first, "1");
            EXPECT_EQ(seen[1].first, "2");
            EXPECT_TRUE(log.contains("LSL recorder connected to \"VESK Markers\"")) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains("No LSL recorder connected to \"VESK Markers\" within 0.5 s"))
                << log.toStdString();
        }
    }
}

// streamtap records the EEG stream and VESK's markers on one clock: each marker,
// sent apart in time, shows in its record with the time it was sent.
TEST_F(LslMarkerForm, StreamtapRecordsTheMarkersBesideTheEeg) {
    const QString streamtap = QStringLiteral(VESK_BINARY_DIR "/streamtap/streamtap");
    if (!lslInstalled() || !QFileInfo::exists(streamtap)) GTEST_SKIP() << "streamtap or pylsl is not built";
    const markers::TaskMarkers markers(4);
    markers.start();
    ASSERT_TRUE(form->ports.lsl.isOpen());
    Peer eeg("lsl_eeg.py", {"--seconds", "90"});
    QProcess tap;
    tap.setWorkingDirectory(homeDir());
    tap.start(streamtap, {"type", "EEG", "0", "0"});
    QByteArray output;
    const auto sampleLines = [&] { // lines of the recording (34 channels and 4 fields more)
        int n = 0;
        for (const QByteArray &line : output.split('\n'))
            n += line.count(',') == 37;
        return n;
    };
    for (int i = 0; i < 600 && sampleLines() < 50; ++i) { // recording has begun
        tap.waitForReadyRead(100);
        output += tap.readAllStandardOutput();
    }
    ASSERT_GE(sampleLines(), 50) << output.toStdString();

    const QStringList sent = {"11", "12", "21", "255", "3"};
    std::vector<double> stamps;
    for (const QString &code : sent) {
        stamps.push_back(form->ports.lsl.now());
        markers.send(code);
        for (int i = 0; i < 4; ++i) { // apart by several chunks of the recording
            tap.waitForReadyRead(100);
            output += tap.readAllStandardOutput();
        }
    }
    tap.terminate();
    ASSERT_TRUE(tap.waitForFinished(30000));
    output += tap.readAllStandardOutput();

    QStringList recorded;
    std::vector<double> recordedStamps;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> f = line.split(',');
        if (f.size() != 38 || f[37].toDouble() == 0.0) continue; // not a line that took a marker
        if (!recordedStamps.empty() && f[37].toDouble() == recordedStamps.back()) continue;
        recorded << QString::fromUtf8(f[36]);
        recordedStamps.push_back(f[37].toDouble());
    }
    EXPECT_EQ(recorded, sent);
    ASSERT_EQ(recordedStamps.size(), stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i)
        EXPECT_NEAR(recordedStamps[i], stamps[i], 0.001) << sent[int(i)].toStdString(); // printed to 0.1 ms
}

} // namespace

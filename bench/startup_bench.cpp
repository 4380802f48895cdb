// Time from process start to the sign-in form shown, against the smallest Qt
// program that shows a window, both started the same way in the same run.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double runOnce(const QString &program, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString bin = QStringLiteral(VESK_BINARY_DIR);
    QTemporaryDir home;
    std::vector<double> vesk, base;
    for (int i = 0; i < repeats; ++i) {
        base.push_back(runOnce(QDir(bin).filePath("bench/qt_window_baseline"), {}));
        vesk.push_back(runOnce(QDir(bin).filePath("vesk"), {"--home", home.path(), "--quit-when-shown"}));
    }
    const double v = median(vesk), b = median(base);
    std::printf("| program | median ms (of %d) |\n|---|---|\n", repeats);
    std::printf("| qt_window_baseline | %.1f |\n| vesk to sign-in form | %.1f |\n", b, v);
    std::printf("\nratio vesk / baseline: %.2f (the calibration alone takes about 510 ms)\n",
                b > 0 ? v / b : 0);
    return 0;
}

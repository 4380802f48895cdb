#include "tasks/interpretation/crtgame.h"

#include <cmath>

namespace vesk::crt {

std::vector<StatColumn> statColumns(Stats &s) {
    static const char *const kinds[kKinds] = {"pos", "neg", "neu", "un"};
    std::vector<StatColumn> out;
    const auto means = [&](Stats::Means &m, const char *before, const char *after) {
        for (int k = 0; k < kKinds; ++k)
            out.push_back({QStringLiteral("%1%2%3").arg(QLatin1String(before), QLatin1String(kinds[k]),
                                                        QLatin1String(after)),
                           &m[static_cast<size_t>(k)], nullptr});
    };
    const auto counts = [&](Stats::Counts &c, const char *after) {
        for (int k = 0; k < kKinds; ++k)
            out.push_back({QStringLiteral("C%1%2").arg(QLatin1String(kinds[k]), QLatin1String(after)),
                           nullptr, &c[static_cast<size_t>(k)]});
    };
    means(s.rtY, "rt", "Y");
    means(s.rtN, "rt", "N");
    counts(s.cY, "Y");
    counts(s.cN, "N");
    means(s.rtRight, "rt", "right");
    means(s.rtLeft, "rt", "left");
    counts(s.cRight, "right");
    counts(s.cLeft, "left");
    counts(s.cRightR, "rightR");
    counts(s.cLeftR, "leftR");
    means(s.rtRightL, "rt", "rightL");
    means(s.rtLeftL, "rt", "leftL");
    counts(s.cRightL, "rightL");
    counts(s.cLeftL, "leftL");
    counts(s.cRightRL, "rightRL");
    counts(s.cLeftRL, "leftRL");
    return out;
}

void Game::clearForNewGame() {
    stats = Stats{};
    level = 0;
    levelchange = 0; // progress toward the next level belongs to the old game
    accuracy = 0;
    ntot = 0;
    totpoints = 0;
    overallrt = 0;
    overallrt2 = 0;
    mythreshold = 0;
}

QString fixedText(double value, int precision, int decimals) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Round to the significant digits first, then write the decimals asked for.
    const double rounded = QString::number(value, 'g', precision).toDouble();
    const double magnitude = std::fabs(rounded);
    const int integerDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    if (integerDigits > precision) return QString::number(rounded, 'g', precision).toUpper();
    QString text = QString::number(rounded, 'f', decimals);
    // A value that rounds to zero is written without a sign.
    if (text.startsWith(QLatin1Char('-')) &&
        text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size() - 1)
        text.remove(0, 1);
    return text;
}

QString lineField(const QString &text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool startsQuoted = t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('\''));
    if (!t.contains(QLatin1Char(',')) && !startsQuoted) return t;
    // A reader takes a quoted field up to the same quote character: wrap in the
    // one the text does not hold (double quotes inside become single ones when it
    // holds both).
    if (!t.contains(QLatin1Char('"'))) return QLatin1Char('"') + t + QLatin1Char('"');
    if (!t.contains(QLatin1Char('\''))) return QLatin1Char('\'') + t + QLatin1Char('\'');
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace vesk::crt

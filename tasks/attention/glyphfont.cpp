/*
 * Maps the fonts the design names onto fonts installed on this machine, and turns glyph codes into
 * drawable characters. installedFamily checks candidate families against the font database, and
 * textFont and symbolFont build their fonts through it. setGlyphs stores the raw codes in a label
 * property and shows their drawn form, so glyphCodes can still return the codes after the visible
 * text has changed.
 */
#include "tasks/attention/glyphfont.h"

#include <QFontDatabase>
#include <QLabel>

namespace vesk::attention {

namespace {
// Matches installed families without regard to case and returns the candidate as spelled in the
// list. When no candidate is installed, it returns the designed name unchanged.
QString firstInstalled(std::initializer_list<const char *> families, const QString &fallback) {
    const QStringList have = QFontDatabase::families();
    for (const char *f : families)
        if (have.contains(QLatin1String(f), Qt::CaseInsensitive)) return QLatin1String(f);
    return fallback;
}
} // namespace

QString installedFamily(const QString &designed) {
    if (designed.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive))
        return firstInstalled({"DejaVu Sans", "Liberation Sans"}, designed);
    if (designed.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return firstInstalled({"Liberation Sans", "DejaVu Sans"}, designed);
    return designed;
}

QFont textFont(int pointSize) {
    QFont f(installedFamily(QStringLiteral("Arial")));
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

QFont symbolFont(int pointSize) {
    QFont f(installedFamily(QStringLiteral("Wingdings")));
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

// Only "h"/"i" under Arrows and "u"/"n" under Shapes are replaced. For example, Arrows "hx" gives
// an up arrow followed by "x", while Shapes "h" stays "h".
QString glyphText(SymbolFont font, const QString &codes) {
    QString out;
    out.reserve(codes.size());
    for (const QChar c : codes) {
        if (font == SymbolFont::Arrows && c == QLatin1Char('h'))
            out += QChar(0x2191); // up arrow
        else if (font == SymbolFont::Arrows && c == QLatin1Char('i'))
            out += QChar(0x2193); // down arrow
        else if (font == SymbolFont::Shapes && c == QLatin1Char('u'))
            out += QChar(0x25C6); // black diamond
        else if (font == SymbolFont::Shapes && c == QLatin1Char('n'))
            out += QChar(0x25A0); // black square
        else
            out += c;
    }
    return out;
}

void setGlyphs(QLabel *label, SymbolFont font, const QString &codes) {
    label->setProperty("glyphCodes", codes);
    label->setText(glyphText(font, codes));
}

QString glyphCodes(const QLabel *label) {
    return label->property("glyphCodes").toString();
}

} // namespace vesk::attention

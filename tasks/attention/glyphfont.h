#pragma once
// The designed fonts mapped onto fonts this machine has. Arial becomes a
// metric-compatible sans; the two symbol fonts' glyph codes ("h"/"i" arrows, "u"
// diamond, "n" square) stay the codes the game logic uses, and are drawn as the
// matching Unicode shapes in a font that has them.
#include <QFont>
#include <QString>

class QLabel;

namespace vesk::attention {

enum class SymbolFont { Arrows, Shapes }; // the arrow font and the shape font of the design

// The installed family for a designed one ("Arial" -> "Liberation Sans").
QString installedFamily(const QString &designedFamily);
QFont textFont(int pointSize);
QFont symbolFont(int pointSize);
// The characters drawn for a string of glyph codes; other characters stay as they are.
QString glyphText(SymbolFont font, const QString &codes);
// Shows glyph codes on a label: the label keeps the codes in its "glyphCodes" property.
void setGlyphs(QLabel *label, SymbolFont font, const QString &codes);
QString glyphCodes(const QLabel *label);

} // namespace vesk::attention

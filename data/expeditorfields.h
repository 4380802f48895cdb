#pragma once
// The definition editor's settings pages as data: each sub-page holds groups of
// edit boxes, each box bound to one "EXP" column, named by a line of the group's
// label block. The editor builds its pages and its help text from this table.
#include <QString>
#include <vector>

namespace vesk {

struct EditorField {
    const char *column;  // "EXP" column the box is bound to
    const char *label;   // its line in the label block
    const char *meaning; // for the help page
    bool secret = false; // masked in the editor, left out of the setup grid
};

struct EditorGroup {
    const char *title; // a framed panel; nullptr: the page's own column
    std::vector<EditorField> fields;
};

struct EditorPage {
    const char *title;
    const char *objectName;
    std::vector<EditorGroup> groups;
};

// The "Settings" sub-pages in order.
const std::vector<EditorPage> &editorSettingsPages();

// A group's label block: one line per box, top to bottom, separated by blank lines.
QString labelBlock(const EditorGroup &group);

// Columns that never appear in plain text (data-server passwords).
QStringList secretColumns();

// The help text of the "Introduction" page.
QString editorHelpText();

} // namespace vesk

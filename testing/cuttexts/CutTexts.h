// Finds the texts of a shown window that their widget cuts: narrower or lower than the text at the widget's font.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <vector>

class QWidget;

// One text that does not fit its room, in pixels at the widget's font.
struct CutText {
    // The widget's class and object name, and the nearest named window or ancestor when it has no name of its own;
    // for a header section, tab, item or grid cell also which one.
    QString where;
    QString text;
    int neededWidth = 0;
    int availableWidth = 0;
    int neededHeight = 0;
    int availableHeight = 0;
};

// Walks the shown window and its shown children and measures: the window's title, for which a framed window must
// be as wide as WindowTitleWidth asks (toolkit/TkWindowTitle.h: the window manager cuts a longer title); label texts (word wrap and rich text as the label
// lays them out), push button, check box and radio button texts, other buttons by their size hint, group box
// titles, tab texts, the current text of a non-editable combo box, the text of a read-only line edit, the section
// texts of item view headers, the grid control's heading and cell texts in the rows and columns it shows (a drop
// list's beside its button), the cells of a tree list control that shows no item tips, and the items of the other
// tree, list and table views (beside their check boxes and icons).
// Left out on purpose: hidden widgets; a widget, header section, item or grid column not wholly inside the visible
// part of its scroll area or view (the user scrolls to it); the cells of a tree list control with item tips and an
// item whose tool tip holds its whole text (the tip shows it); a grid cell whose text runs on into empty cells beside
// it; a grid's check box cells; the message pane of a status bar (the pane stretched over the bar's free room), which
// shows lines of any length. A room that an ancestor clips counts as cut. The grid reports one cell per column: the one that needs the most width, with the number
// of other cut cells of that column.
std::vector<CutText> FindCutTexts(QWidget& window);

// "<where>: \"<text>\" needs 120 x 16 px, has 100 x 16 px".
QString DescribeCutText(const CutText& cut);

// Success when no text of the window is cut; otherwise a failure that lists every cut text, one a line.
::testing::AssertionResult TextsFit(QWidget& window);

// The same for the shown window's title alone.
::testing::AssertionResult TitleFits(const QWidget& window);

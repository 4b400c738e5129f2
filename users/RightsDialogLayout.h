// The part the user and group dialogs share: the two framed action lists, the arrow buttons and OK/Cancel.
#pragma once

class CActionLists;
class CTkLayoutManager;
class QPushButton;
class QWidget;

struct RightsDialogButtons {
    QPushButton* allow = nullptr;
    QPushButton* deny = nullptr;
    QPushButton* allowAll = nullptr;
    QPushButton* denyAll = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Places, in a dialog of the given client size, the frames 1016 and 1017 from `top` down to above OK and
// Cancel, the lists inside them, the arrow buttons 1011 to 1014 on the centre line with the hidden 1018 and 1019
// marking it, and OK ("1") and Cancel ("2") at the bottom right.
RightsDialogButtons PlaceActionArea(QWidget& dialog, CActionLists& lists, int width, int height, int top);

// Widens the dialog, whose layout `layout` follows, until both lists hold their widest entry without a horizontal
// scroll bar; a dialog wide enough keeps its size.
void WidenForActions(QWidget& dialog, const CActionLists& lists, CTkLayoutManager& layout);

// The ties of that area: the centre line at half the width, the frames to the dialog and the centre line, the
// lists to their frames, the arrows to the centre line, OK and Cancel to the bottom right corner.
void TieActionArea(CTkLayoutManager& layout);

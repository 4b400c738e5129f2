// Placing the two framed action lists, the arrow buttons and OK/Cancel; widening for the actions; the layout ties.
#include "users/RightsDialogLayout.h"

#include "app/shell/ShellText.h"
#include "toolkit/CTkLayoutManager.h"
#include "users/CActionLists.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_DENIED_FRAME = 46764;
constexpr std::uint32_t IDS_ALLOWED_FRAME = 46765;
constexpr std::uint32_t IDS_OK_BUTTON = 46707;
constexpr std::uint32_t IDS_CANCEL_BUTTON = 46704;

constexpr int kLeftFrame = 1016;
constexpr int kRightFrame = 1017;
constexpr int kCentreLeft = 1018;
constexpr int kCentreRight = 1019;
constexpr int kArrows[] = {1011, 1012, 1013, 1014};
constexpr int kMargin = 7;
constexpr int kButtonHeight = 24;
constexpr int kArrowWidth = 40;
constexpr int kGap = 20;

QPushButton* MakeButton(QWidget& dialog, int number, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(number));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}

RightsDialogButtons PlaceActionArea(QWidget& dialog, CActionLists& lists, int width, int height, int top)
{
    // Example: width 600 and height 400 give centre 300, bottom 362 and frameWidth 253. The left
    // frame spans 7 to 260 and the right frame 340 to 593, each 20 pixels from the 40-pixel arrow
    // column at 280 to 320.
    const int centre = width / 2;
    const int bottom = height - kMargin - kButtonHeight - kMargin;
    const int frameWidth = centre - kMargin - kArrowWidth / 2 - kGap;

    auto* left = new QGroupBox(ShellText(IDS_DENIED_FRAME), &dialog);
    left->setObjectName(QString::number(kLeftFrame));
    left->setGeometry(kMargin, top, frameWidth, bottom - top);
    auto* right = new QGroupBox(ShellText(IDS_ALLOWED_FRAME), &dialog);
    right->setObjectName(QString::number(kRightFrame));
    right->setGeometry(width - kMargin - frameWidth, top, frameWidth, bottom - top);
    // The lists sit 8 pixels inside their frames' sides and bottom, and 22 pixels below the frame
    // top to clear the title.
    lists.DenyList()->setGeometry(left->geometry().adjusted(8, 22, -8, -8));
    lists.AllowList()->setGeometry(right->geometry().adjusted(8, 22, -8, -8));
    // The frames were created after the lists and would cover them, so the lists are raised above
    // their frames.
    lists.DenyList()->raise();
    lists.AllowList()->raise();

    // Two invisible 1×1 buttons mark the centre line for TieActionArea: 1018 starts at the centre
    // and 1019 ends there.
    auto* centreLeft = MakeButton(dialog, kCentreLeft, QString(), QRect(centre, top, 1, 1));
    auto* centreRight = MakeButton(dialog, kCentreRight, QString(), QRect(centre - 1, top, 1, 1));
    centreLeft->hide();
    centreRight->hide();

    RightsDialogButtons buttons;
    QPushButton** arrows[] = {&buttons.allow, &buttons.deny, &buttons.allowAll, &buttons.denyAll};
    const char* texts[] = {">", "<", ">>", "<<"};
    // The block of arrows is centred near the middle of the frames. With top 40 and bottom 362,
    // the arrows start at 141 and sit at 141, 171, 213 and 243.
    const int arrowsTop = top + (bottom - top) / 2 - 2 * (kButtonHeight + 6);
    for (int index = 0; index < 4; ++index) {
        // The two move-all buttons sit 12 pixels lower than the single moves, with a gap between
        // the pairs.
        const QRect place(centre - kArrowWidth / 2, arrowsTop + index * (kButtonHeight + 6) + (index >= 2 ? 12 : 0),
                          kArrowWidth, kButtonHeight);
        *arrows[index] = MakeButton(dialog, kArrows[index], QString::fromLatin1(texts[index]), place);
    }

    const int buttonTop = height - kMargin - kButtonHeight;
    // Cancel is rightmost, and OK is 80 wide to its left with a 7-pixel gap. Their object names
    // "2" and "1" are what TieActionArea ties.
    buttons.cancel = MakeButton(dialog, 2, ShellText(IDS_CANCEL_BUTTON),
                                QRect(width - kMargin - 80, buttonTop, 80, kButtonHeight));
    buttons.ok = MakeButton(dialog, 1, ShellText(IDS_OK_BUTTON),
                            QRect(width - 2 * kMargin - 160, buttonTop, 80, kButtonHeight));
    // MakeButton turned autoDefault off on every button, so Enter keeps going to OK whichever
    // button has focus.
    buttons.ok->setDefault(true);
    return buttons;
}

void WidenForActions(QWidget& dialog, const CActionLists& lists, CTkLayoutManager& layout)
{
    // The missing width is the needed list width minus the current list width.
    const int missing = lists.NeededListWidth() - lists.DenyList()->width();
    if (missing <= 0)
        return;
    // Each list gets half of what the dialog grows (the centre line stays at half the width); one more pixel
    // covers the rounding of that half.
    dialog.resize(dialog.width() + 2 * missing + 1, dialog.height());
    // Reapplying the ties moves the centre line and stretches both frames and lists to the new
    // width.
    layout.ApplyLayout();
}

void TieActionArea(CTkLayoutManager& layout)
{
    // Proportional 50 keeps the markers at half the dialog's width when it resizes.
    layout.SetConstraint(kCentreLeft, LM_SIDE_LEFT, LM_TIE_PROPORTIONAL, 50);
    layout.SetConstraint(kCentreRight, LM_SIDE_RIGHT, LM_TIE_PROPORTIONAL, 50);
    layout.TieChild(kLeftFrame, LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT, LM_TIE_SAME);
    // The left frame's right edge follows the centre marker 1019, and the right frame's left edge
    // follows 1018.
    layout.TieChild(kLeftFrame, LM_SIDE_RIGHT, LM_TIE_OPPOSITE, kCentreRight);
    layout.TieChild(kRightFrame, LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
    layout.TieChild(kRightFrame, LM_SIDE_LEFT, LM_TIE_OPPOSITE, kCentreLeft);
    // The arrows keep their offsets from the centre marker, so they stay centred as the dialog
    // widens.
    for (int arrow : kArrows)
        layout.TieChild(arrow, LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME, kCentreLeft);
    const int allSides = LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT | LM_SIDE_RIGHT;
    layout.TieChild(CActionLists::kDenyList, allSides, LM_TIE_SAME, kLeftFrame);
    layout.TieChild(CActionLists::kAllowList, allSides, LM_TIE_SAME, kRightFrame);
    // OK and Cancel keep their distance from the bottom and right edges, so their size does not
    // change.
    layout.TieChild(1, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
    layout.TieChild(2, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME);
}

// Handles, codes and records of the tree list control's tree-view style interface.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class CTkTreeItem;

using COLORREF = std::uint32_t;
// A node handle is the node's address.
using HTREEITEM = CTkTreeItem*;
// Compares two nodes' item data: negative, 0 or positive as the first goes before, with or after the second.
using PFNTVCOMPARE = int (*)(std::intptr_t data1, std::intptr_t data2, std::intptr_t lParam);

// Special handles: never the address of a node.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(-static_cast<std::intptr_t>(0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(-static_cast<std::intptr_t>(0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(-static_cast<std::intptr_t>(0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(-static_cast<std::intptr_t>(0x0FFFD));

// Item record mask bits.
constexpr std::uint32_t TVIF_TEXT = 0x0001;
constexpr std::uint32_t TVIF_IMAGE = 0x0002;
constexpr std::uint32_t TVIF_PARAM = 0x0004;
constexpr std::uint32_t TVIF_STATE = 0x0008;
constexpr std::uint32_t TVIF_HANDLE = 0x0010;
constexpr std::uint32_t TVIF_SELECTEDIMAGE = 0x0020;
constexpr std::uint32_t TVIF_CHILDREN = 0x0040;

// Item state bits; the state-image index (1-based, 0 = none) is in bits 12 to 15.
constexpr std::uint32_t TVIS_FOCUSED = 0x0001;
constexpr std::uint32_t TVIS_SELECTED = 0x0002;
constexpr std::uint32_t TVIS_CUT = 0x0004;
constexpr std::uint32_t TVIS_DROPHILITED = 0x0008;
constexpr std::uint32_t TVIS_EXPANDED = 0x0020;
constexpr std::uint32_t TVIS_EXPANDEDONCE = 0x0040;
constexpr std::uint32_t TVIS_OVERLAYMASK = 0x0F00;
constexpr std::uint32_t TVIS_STATEIMAGEMASK = 0xF000;

// Image index meaning "none", or "ask the owner" in an item record.
constexpr int I_IMAGENONE = -1;

// Expansion codes.
constexpr std::uint32_t TVE_COLLAPSE = 0x0001;
constexpr std::uint32_t TVE_EXPAND = 0x0002;
constexpr std::uint32_t TVE_TOGGLE = 0x0003;
constexpr std::uint32_t TVE_COLLAPSERESET = 0x8000;

// Tree style bits.
constexpr std::uint32_t TVS_HASBUTTONS = 0x0001;
constexpr std::uint32_t TVS_HASLINES = 0x0002;
constexpr std::uint32_t TVS_LINESATROOT = 0x0004;
constexpr std::uint32_t TVS_EDITLABELS = 0x0008;
constexpr std::uint32_t TVS_SHOWSELALWAYS = 0x0020;

// Extended tree style bits.
constexpr std::uint32_t TREE_EX_EDITORCELLSIZE = 0x40000;
constexpr std::uint32_t TREE_EX_MULTISELECT = 0x80000;
constexpr std::uint32_t TREE_EX_HEADER = 0x100000;
constexpr std::uint32_t TREE_EX_FULLROW = 0x200000;
constexpr std::uint32_t TREE_EX_HGRID = 0x400000;
constexpr std::uint32_t TREE_EX_VGRID = 0x800000;
constexpr std::uint32_t TREE_EX_HGRID_FULLWIDTH = 0x1000000;
constexpr std::uint32_t TREE_EX_ROWCLICK = 0x2000000;
constexpr std::uint32_t TREE_EX_NOSCROLL = 0x4000000;
constexpr std::uint32_t TREE_EX_NOSORTHEADER = 0x8000000;
constexpr std::uint32_t TREE_EX_SHAREIMAGELISTS = 0x10000000;
constexpr std::uint32_t TREE_EX_ITEMTIPS = 0x20000000;
constexpr std::uint32_t TREE_EX_FITCOLUMNS = 0x40000000;
constexpr std::uint32_t TREE_EX_NOFOCUSRECT = 0x80000000;

// GetNextItem codes.
constexpr std::uint32_t TVGN_ROOT = 0;
constexpr std::uint32_t TVGN_NEXT = 1;
constexpr std::uint32_t TVGN_PREVIOUS = 2;
constexpr std::uint32_t TVGN_PARENT = 3;
constexpr std::uint32_t TVGN_CHILD = 4;
constexpr std::uint32_t TVGN_FIRSTVISIBLE = 5;
constexpr std::uint32_t TVGN_NEXTVISIBLE = 6;
constexpr std::uint32_t TVGN_PREVIOUSVISIBLE = 7;
constexpr std::uint32_t TVGN_DROPHILITE = 8;
constexpr std::uint32_t TVGN_CARET = 9;
constexpr std::uint32_t TVGN_NEXTSELECTED = 11;
constexpr std::uint32_t TVGN_FIRSTSELECTED = 48;

// Hit-test flags.
constexpr std::uint32_t TVHT_NOWHERE = 0x0001;
constexpr std::uint32_t TVHT_ONITEMICON = 0x0002;
constexpr std::uint32_t TVHT_ONITEMLABEL = 0x0004;
constexpr std::uint32_t TVHT_ONITEMBUTTON = 0x0010;
constexpr std::uint32_t TVHT_ONITEMSTATEICON = 0x0040;
constexpr std::uint32_t TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr std::uint32_t TVHT_ABOVE = 0x0100;
constexpr std::uint32_t TVHT_BELOW = 0x0200;
constexpr std::uint32_t TVHT_TORIGHT = 0x0400;
constexpr std::uint32_t TVHT_TOLEFT = 0x0800;

// Column formats.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

// Cell mask bits of SetSubItem.
constexpr std::uint32_t TKSUB_IMAGE = 0x01;
constexpr std::uint32_t TKSUB_FONT = 0x02;
constexpr std::uint32_t TKSUB_TEXTCOLOR = 0x04;
constexpr std::uint32_t TKSUB_TEXT = 0x08;
constexpr std::uint32_t TKSUB_BACKCOLOR = 0x10;

// In-place editors of a cell: text, list, date, or none (the cell is not edited).
constexpr int TREE_EDIT_TEXT = 0;
constexpr int TREE_EDIT_LIST = 1;
constexpr int TREE_EDIT_DATE = 2;
constexpr int TREE_EDIT_NONE = 3;

// Notification codes.
constexpr int TVN_GETDISPINFOW = -452;
constexpr int TVN_SETDISPINFOW = -453;
constexpr int TVN_ITEMEXPANDINGW = -454;
constexpr int TVN_ITEMEXPANDEDW = -455;
constexpr int TVN_DELETEITEMW = -458;
constexpr int TVN_BEGINLABELEDITW = -459;
constexpr int TVN_ENDLABELEDITW = -460;

// A node's fields as callers read and write them. textCallback stands for a text that the owner supplies on demand
// (in place of the text); an image of I_IMAGENONE read back asks the owner as well.
struct TVITEM
{
    std::uint32_t mask = 0;
    HTREEITEM hItem = nullptr;
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    QString text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int children = 0;
    std::intptr_t lParam = 0;
};

struct TVINSERTSTRUCT
{
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};

// The record of the expanding, expanded and deletion notifications.
struct NMTREEVIEW
{
    int code = 0;
    std::uint32_t action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
};

// The record of the display-information notifications: the owner fills the parts named by item.mask.
struct NMTVDISPINFO
{
    int code = 0;
    TVITEM item;
};

// The record of the label-edit notifications: the cell, its editor and, at the end, the text and whether Escape
// cancelled the edit.
struct NMTVEDIT
{
    int code = 0;
    HTREEITEM item = nullptr;
    int column = 0;
    int editMode = TREE_EDIT_TEXT;
    QString text;
    bool cancelled = false;
};

struct TVHITTESTINFO
{
    QPoint pt;
    std::uint32_t flags = 0;
    HTREEITEM hItem = nullptr;
};

// What an item tip shows for a point of the control (viewport coordinates). Results: 1 show; 2 not a report-style
// list; 3 no item at the point; 4 point not over the text; 5 text fully visible or empty; 6 no cell in that column.
struct ItemTipRecord
{
    QPoint point;
    int row = -1;
    int column = -1;
    QRect rect;
    QString text;
    int offset = 6;
    QFont font;
    COLORREF textColor = static_cast<COLORREF>(-1);
    COLORREF backColor = static_cast<COLORREF>(-1);
    int alignment = 0;
    int result = 1;
};

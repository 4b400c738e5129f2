// One cell of a tree list node in a column other than 0.
#pragma once

#include "toolkit/CTkTreeTypes.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Owned by its node; mask tells which of the fields were set (TKSUB_* bits). The colours are 0x00BBGGRR values.
struct CTkTreeSubItem
{
    QString text;
    int column = 1;
    std::uint32_t mask = 0;
    int image = I_IMAGENONE;
    std::optional<QFont> font;
    COLORREF textColor = 0x000000;
    COLORREF backColor = 0xFFFFFF;
    // In-place editing: the editor (TREE_EDIT_*) and the list editor's entries, or the date editor's limits.
    int editMode = TREE_EDIT_TEXT;
    QStringList values;
};

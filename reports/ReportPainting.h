// Painting helpers of the report items, for a painter whose unit is 0.1 mm.
#pragma once

#include "graphlib/GraphTypes.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

// The opaque colour of a 0x00BBGGRR value.
QColor ColorOf(COLORREF color);
// Frames `rect` with a black pen of `width` units centred on its edges.
void FrameRect(QPainter& painter, const QRectF& rect, double width);
// Fills `rect` with `fill` unless it is invalid, then frames it with a black pen of `frameWidth` units centred on its
// edges unless that is 0. The painter keeps the pen and brush it drew with.
void FillAndFrame(QPainter& painter, const QRectF& rect, const QColor& fill, double frameWidth);
// Regular Arial of `size` painter units.
QFont ArialOfSize(int size);

// One vertical value axis of a graph window.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPushButton>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>

struct TG_Axis
{
    int id = 0;
    QString name;
    bool nameShow = true;
    float min = 0;
    float max = 10;
    float valuePerPixel = 0;
    float lineX = 0;
    // 1 automatic (range from the data), 2 limits (range held as set).
    int scaleType = 1;
    QRgb color = 0;
    QBrush brush;
    QFont font;
    // The axis line, with an arrow head of the given length and width at its end.
    QPen arrowPen;
    float arrowCapHeight = 5;
    float arrowCapWidth = 3;
    QPen pen;
    float labelWidth = 0;
    float labelHeight = 0;
    float nameHeight = 0;
    float nameWidth = 0;
    int totalChannels = 0;
    int activeChannels = 0;
    int numberAfterPoint = 2;
    // printf format of the labels ("%0.2f").
    QString numberFormat;
    std::unique_ptr<QPushButton> autoscaleButton;
    QRect rect;
};

// A graph window for tests: a settable clock, answers for its menus and message boxes, and its layout readable.
#pragma once

#include "graphlib/CQuorGraphWnd.h"

#include <QAction>
#include <QMenu>

#include <ostream>
#include <vector>

// GoogleTest looks this overload up when an assertion on QString values fails, so both sides print
// as quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The using-declarations make protected members public. The overrides below take the clock, popup
// menus and message boxes away from the system and the user.
class GraphTestWindow : public CQuorGraphWnd
{
public:
    GraphTestWindow() = default;

    using CQuorGraphWnd::CurveDrawing;
    using CQuorGraphWnd::Tick;
    using CQuorGraphWnd::timeTicks;
    using CQuorGraphWnd::valueTicks;
    using CQuorGraphWnd::findAxis;
    using CQuorGraphWnd::findChannel;
    using CQuorGraphWnd::scaleSettings;
    using CQuorGraphWnd::updateTimeLabelPhase;
    using CQuorGraphWnd::timeToX;
    using CQuorGraphWnd::OnToolTipNotify;
    using CQuorGraphWnd::cursorTime;
    using CQuorGraphWnd::cursorTimeFont;
    using CQuorGraphWnd::cursorTimeBox;
    using CQuorGraphWnd::formatTime;
    using CQuorGraphWnd::dropKeptPicture;
    using CQuorGraphWnd::picturesDrawn;

    // currentTime returns this value; tests assign it to move the clock, so time-based drawing
    // repeats exactly.
    CTime now = 1'700'000'000;
    // The command the next menu answers with (0: none); each menu shown is recorded by its id.
    int menuAnswer = 0;
    // Menu ids come from objectName().toInt(), so a menu whose name is not a number is recorded as
    // 0.
    std::vector<int> menusShown;
    std::vector<QString> messages;

    const QRectF& PlotRect() const { return m_graphRectF; }
    const QRectF& AxesRect() const { return m_axesYRectF; }
    const QRectF& AxisXRect() const { return m_axisXRectF; }
    const QRectF& LegendRect() const { return m_legendRectF; }
    bool Fits() const { return m_headFits && m_legendFits && m_axesYFits && m_axisXFits && m_graphFits; }
    float PixelsPerSecond() const { return m_pixelsPerSecond; }
    float GraphIndent() const { return m_graphIndent; }
    // Fills a fresh CGraphSettings through saveSettings and reads one float field through a
    // pointer to member, so any float setting can be read without a getter for each.
    float Metric(float CGraphSettings::*field) const
    {
        CGraphSettings settings;
        saveSettings(settings);
        return settings.*field;
    }
    bool CursorShown() const { return m_cursorShown; }
    int CursorX() const { return m_cursorX; }
    const QRect& CursorRect() const { return m_cursorRect; }
    bool HasSavedView() const { return m_savedView != nullptr; }
    void SetCurveDrawing(CurveDrawing drawing) { m_curveDrawing = drawing; }
    void DrawPlotOnly(QPainter& painter) { drawGraph(painter); }
    void DrawMarkerAt(QPainter& painter, float x, float y, int channelId)
    {
        drawMarker(&painter, x, y, findChannel(channelId));
    }
    void DoubleClick(QPoint point) { OnLButtonDblClk(point); }
    // Window pixel of a value of a channel's axis at a time.
    QPointF PointAt(int axisId, CTime time, float value) const
    {
        const TG_Axis* axis = findAxis(axisId);
        // X counts back from the plot's right edge and Y up from its bottom less the indent. With
        // left 50, width 400, 2 px/s and a time 10 s before m_endShowTime, x = 50 + 400 - 20 =
        // 430. With top 10, height 300, indent 5, min 2, 0.5 per pixel and value 12, y = 10 + 300
        // - 5 - 20 = 285.
        return QPointF(m_graphLeft + m_graphWidth - static_cast<double>(m_endShowTime - time) * m_pixelsPerSecond,
                       m_graphTop + m_graphHeight - m_graphIndent - (value - axis->min) / axis->valuePerPixel);
    }
    // Resizes the window so that its plot is `width` pixels wide.
    void SetPlotWidth(int width, int height)
    {
        int windowWidth = width + 200;
        for (int i = 0; i < 4; ++i) {
            resize(windowWidth, height);
            adjustLayout();
            // The plot width depends on what the layout gives the axes and legend, so each of the
            // four rounds corrects the window by the miss: aiming at 400, a 600 window that yields
            // a 380 plot leads to 620 next.
            windowWidth += width - static_cast<int>(m_graphWidth);
        }
    }
    void Relayout() { adjustLayout(); }

protected:
    CTime currentTime() const override { return now; }

    // Records the menu and answers without showing it, with the first action whose data converts
    // to menuAnswer, else null.
    QAction* execPopupMenu(QMenu& menu, const QPoint&) override
    {
        menusShown.push_back(menu.objectName().toInt());
        for (QAction* action : menu.actions()) {
            if (action->data().toInt() == menuAnswer)
                return action;
        }
        return nullptr;
    }

    void showMessageBox(const QString& text) override { messages.push_back(text); }
};

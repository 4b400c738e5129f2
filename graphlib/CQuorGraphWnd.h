// A child window that draws time series: channels of time-stamped values against value axes over one time axis,
// with legend, title, grid, markers, a cursor with value popups, zoom and pan, static and real-time modes and
// printing into a caller's painter.
#pragma once

#include "graphlib/CGraphSettings.h"
#include "graphlib/GraphTypes.h"
#include "graphlib/QuorGraphExport.h"
#include "graphlib/TG_Axis.h"
#include "graphlib/TG_Channel.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class QAction;
class QMenu;
class QPainter;

class QUORGRAPH_EXPORT CQuorGraphWnd : public QWidget
{
    Q_OBJECT

public:
    // Control ids, kept as the child windows' object names.
    static constexpr int kLegendButtonId = 6000;
    static constexpr int kRestoreButtonId = 6001;
    static constexpr int kChannelButtonBase = 7000;
    static constexpr int kAutoscaleButtonBase = 8000;
    static constexpr int kCursorWndBase = 9000;
    // Context menus and their commands (QAction::data).
    static constexpr int kCursorMenuId = 6000;
    static constexpr int kAxisXMenuId = 6001;
    static constexpr int kRemoveCursorCommand = 32772;
    static constexpr int kViewTimeCommand = 32777;
    static constexpr int kViewDateCommand = 32778;
    static constexpr int kViewDateTimeCommand = 32781;
    static constexpr int kViewDateTimeShortCommand = 32782;
    static constexpr int kRealTimeTimerId = 2024;

    explicit CQuorGraphWnd(QWidget* parent = nullptr);
    ~CQuorGraphWnd() override;

    CQuorGraphWnd(const CQuorGraphWnd&) = delete;
    CQuorGraphWnd& operator=(const CQuorGraphWnd&) = delete;

    // Life cycle and content.
    void deleteContent();
    void clear();
    void prepareData();
    void dataReady();
    // Any thread may call this while the window paints.
    bool addNextPoint(int channelId, float value, const CTime& time);
    void useMinStepTimeInterval(bool use);
    bool isMinStepTimeInterval() const;

    // Channels.
    int addChannel(const QString& name, bool ownAxis);
    void removeChannel(int id, bool dropEmptyAxis);
    int getChannelsCount() const;
    // `ids` must already hold getChannelsCount() elements; a shorter one gets what fits, then
    // std::invalid_argument is thrown.
    void getAllChannelsId(std::vector<unsigned int>& ids) const;
    void setChannelShow(int id, bool show);
    bool isChannelShow(int id) const;
    void setChannelName(int id, const QString& name);
    QString getChannelName(int id) const;
    void setChannelColor(int id, COLORREF color);
    COLORREF getChannelColor(int id) const;
    void setChannelWidth(int id, float width);
    float getChannelWidth(int id) const;
    void setChannelStepTimeInterval(int id, float seconds);
    float getChannelStepTimeInterval(int id) const;
    void setChannelScaleType(int id, int type);
    int getChannelScaleType(int id) const;
    void setChannelMin(int id, float value);
    void setChannelMax(int id, float value);
    void setChannelDeltaY(int id, float value);
    float getChannelMin(int id) const;
    float getChannelMax(int id) const;
    float getChannelDeltaY(int id) const;
    void setMarkerType(int id, int type);
    int getMarkerType(int id) const;
    void setMarkerLineColor(int id, COLORREF color);
    void setMarkerFillColor(int id, COLORREF color);
    COLORREF getMarkerLineColor(int id) const;
    COLORREF getMarkerFillColor(int id) const;
    int getAxisId(int channelId) const;

    // Axes.
    int addAxis(QString name);
    void removeAxis(int id);
    void assignAxisToChannel(int channelId, int axisId);
    int getAxesCount() const;
    void getAllAxesId(std::vector<unsigned int>& ids) const;
    int getAxisIdByName(const QString& name) const;
    void setAxisName(int id, const QString& name);
    QString getAxisName(int id) const;
    void setAxisNameShow(int id, bool show);
    bool isAxisNameShow(int id) const;
    void setAxisColor(int id, COLORREF color);
    COLORREF getAxisColor(int id) const;
    void setAxisNumberAfterPoint(int id, int digits);
    int getAxisNumberAfterPoint(int id) const;
    void setAxisScaleType(int id, int type);
    int getAxisScaleType(int id) const;
    void setAxisMin(int id, float value);
    void setAxisMax(int id, float value);
    float getAxisMin(int id) const;
    float getAxisMax(int id) const;
    void setAxesIndent(int indent);
    int getAxesIndent() const;

    // Time window and modes.
    void setHoldTimeInterval(int seconds);
    void setHoldTimeInterval(const CTimeSpan& span);
    int getHoldTimeInterval() const;
    void setShowTimeInterval(int seconds);
    void setShowTimeInterval(CTimeSpan span);
    int getShowTimeInterval() const;
    int getStoredTimeInterval() const;
    void setStartShowTime(CTime time);
    void setEndShowTime(CTime time);
    CTime getStartShowTime() const;
    CTime getEndShowTime() const;
    CTime getStartDataTime() const;
    CTime getEndDataTime() const;
    void setStaticMode();
    void setRealTimeMode();
    bool isStaticMode() const;
    bool isRealTimeMode() const;
    void resetToAutoscale();

    // Appearance.
    void setIndents(int indent);
    void setIndentUp(int value);
    void setIndentDown(int value);
    void setIndentLeft(int value);
    void setIndentRight(int value);
    void setTitleIndentUp(int value);
    void setTitleIndentDown(int value);
    void setLegendIndentUp(int value);
    void setLegendIndentDown(int value);
    void setLegendIndentLeft(int value);
    void setLegendIndentRight(int value);
    void setLegendXSpaces(int value);
    void setLegendYSpaces(int value);
    int getIndentUp() const;
    int getIndentDown() const;
    int getIndentLeft() const;
    int getIndentRight() const;
    int getTitleIndentUp() const;
    int getTitleIndentDown() const;
    int getLegendIndentUp() const;
    int getLegendIndentDown() const;
    int getLegendIndentLeft() const;
    int getLegendIndentRight() const;
    int getLegendXSpaces() const;
    int getLegendYSpaces() const;
    void setTitleShow(bool show);
    bool isTitleShow() const;
    void setLegendShow(bool show);
    bool isLegendShow() const;
    void setTitle(const QString& title);
    QString getTitle() const;
    // Family, size (tenths of a point), weight 700 = bold, italic, underline and strike-out.
    void setTitleFont(LOGFONTW* font, int size);
    // Leaves the structure unchanged.
    void getTitleFont(LOGFONTW* font) const;
    void setTitleColor(COLORREF color);
    COLORREF getTitleColor() const;
    void setLegendColor(COLORREF color);
    void setLegendBgColor(COLORREF color);
    void setLegendBorderColor(COLORREF color);
    COLORREF getLegendColor() const;
    COLORREF getLegendBgColor() const;
    COLORREF getLegendBorderColor() const;
    void setLegendTransparent(bool transparent);
    bool isLegendTransparent() const;
    void setLegendBorderShow(bool show);
    bool isLegendBorderShow() const;
    void setGridStepXPixel(int pixels);
    void setGridStepYPixel(int pixels);
    int getGridStepXPixel() const;
    int getGridStepYPixel() const;
    void setGridColor(COLORREF color);
    COLORREF getGridColor() const;
    void setGridXShow(bool show);
    void setGridYShow(bool show);
    bool isGridXShow() const;
    bool isGridYShow() const;
    void setTimeFormat(int format);
    int getTimeFormat() const;
    void setAxisXColor(COLORREF color);
    COLORREF getAxisXColor() const;
    void setBgColor(COLORREF color);
    COLORREF getBgColor() const;
    void setBorderShow(bool show);
    bool isBorderShow() const;
    void setBorderColor(COLORREF color);
    COLORREF getBorderColor() const;

    // Printing and settings. drawForPrint draws the whole graph into `painter` inside `rect`, sized for the
    // painter's resolution; the window is left as it was. `hwnd`, when given, is repainted afterwards.
    void drawForPrint(QWidget* hwnd, QPainter& painter, const QRect& rect);
    void saveSettings(CGraphSettings& settings) const;
    void restoreSettings(const CGraphSettings& settings);

    // The plot's area in window pixels.
    QRect plotArea() const;

    static QString getMarkerTypeAsString(int type);
    static QString getScaleTypeAsString(int type);

protected:
    // Drag states (bits of the mode flags).
    enum ModeFlag : std::uint32_t {
        kStaticMode = 0x1,
        kRealTimeMode = 0x2,
        kPanPlot = 0x4,
        kZoomRect = 0x8,
        kPanAxisY = 0x10,
        kPanAxisX = 0x20,
        kStretchAxisY = 0x40,
        kStretchAxisX = 0x80,
        kDragCursor = 0x100,
    };
    // How drawGraph draws a curve: by pixel column (what the window does), or every segment on its own (the
    // picture to compare with).
    enum class CurveDrawing { Columns, Segments };

    void scaleSettings(float factor);

    // Layout.
    void setToDefaults();
    void adjustLayout();
    void calculateDataRange();
    void recalcRectF();
    void recalcHead();
    void recalcLegend();
    void recalcAxes();
    void recalcGraph();
    void findAxesYValueBounds();
    void findChannelYValueBounds(TG_Channel& channel);
    void recalcRestoreButton();

    // Drawing.
    void drawNotEnoughSpace(QPainter& painter);
    void drawHead(QPainter& painter);
    void drawLegend(QPainter& painter);
    void drawAxesY(QPainter& painter);
    void drawAxisX(QPainter& painter);
    void drawGraph(QPainter& painter);
    void drawMarker(QPainter* painter, float x, float y, TG_Channel* channel);
    void drawPoint(QPainter* painter, float x, float y, TG_Channel* channel);
    void drawGrid(QPainter& painter);
    void drawCursor(QPainter& painter);
    // The time under the cursor line, the bold font of its label and the box that holds the label turned upwards.
    CTime cursorTime() const;
    QFont cursorTimeFont() const;
    QRectF cursorTimeBox(const QString& text) const;
    // The window area the cursor covers as it stands: its line, the frame around it while it is dragged and its
    // time box, which reaches below the time labels' band and, near the plot's left edge, beside it.
    QRect cursorArea() const;
    void drawBorder(QPainter& painter);
    bool isBorderVisible(QPainter& painter);

    // Zoom, pan and cursor.
    void saveState(GraphState* state);
    // Saves the view the restore button goes back to, once per series of zooms and pans, and stops following time.
    void keepViewToRestore();
    void hideAutoscaleButton();
    // A drag on the time axis or a value axis: mode is the pan or stretch bit it sets and clears.
    void beginAxisXDrag(std::uint32_t mode, QPoint point);
    void beginAxisYDrag(std::uint32_t mode, QPoint point);
    void endAxisXDrag(std::uint32_t mode);
    void endAxisYDrag(std::uint32_t mode);
    // The pressed value axis, set to manual scale, and the pixels moved up since the last step; null when there is
    // no pressed axis or no vertical move.
    TG_Axis* stepPressedAxis(QPoint point, int* dy);
    void moveCursorBy(int dx);
    // Repaints where the cursor was last drawn and, while it is shown, where it stands now.
    void updateCursor();
    void showRestoreButton();
    void animateScaleUp();
    void animateScaleDown();
    void scaleUp();
    void scaleDown();
    bool locateCursorWnds();
    void offsetCursorWnds(int dx);
    void onShowTimeSpanChanging(CTimeSpan span);
    void onDataChanged();
    void offsetEndShowTime(int seconds);

    void incTotalChannel(int axisId);
    void decTotalChannel(int axisId);
    void incActiveChannel(int axisId);
    void decActiveChannel(int axisId);
    // Index of the last entry of the channel that reaches the shown window.
    std::size_t getRangeLastPoint(const TG_Channel& channel) const;

    // Every invalidation of an area drops the kept picture (see paintEvent): what the area shows has changed.
    void invalidateBorder();
    void invalidateHead();
    void invalidateAxesY();
    void invalidateAxisX();
    void invalidateLegend();
    void invalidateGraph();

    // Message handlers.
    void OnSize();
    void OnLButtonDown(QPoint point, Qt::MouseButtons buttons);
    void OnLButtonUp(QPoint point);
    void OnRButtonDown(QPoint point, Qt::MouseButtons buttons);
    void OnRButtonUp(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnMouseWheel(int delta, QPoint point);
    void OnMouseLeave();
    void OnContextMenu(QPoint globalPoint);
    QString OnToolTipNotify(int controlId) const;
    void OnTimer(int timerId);
    void OnRemoveCursor();
    void OnDateViewTime();
    void OnDateViewDate();
    void OnDateViewDatetime();
    void OnDateViewDatetimeShort();
    void OnLegendSHButtonClicked();
    void OnRestoreButtonClicked();
    void OnBnShowChannelClicked(int controlId);
    void OnBnAutoscaleAxisClicked(int controlId);

    // Qt events, passed to the handlers above.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A hidden window lets its kept picture go.
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // QEvent::LanguageChange (sent by the library's language switch): the buttons take their captions again.
    void changeEvent(QEvent* event) override;

    // Hooks that tests override: the context menu's answer (null for none) and the message box.
    virtual QAction* execPopupMenu(QMenu& menu, const QPoint& globalPoint);
    virtual void showMessageBox(const QString& text);
    // The current time (seconds since 1970).
    virtual CTime currentTime() const;

    // One tick of an axis: its position, whether it is labelled, and the label's time or value.
    struct Tick
    {
        float position = 0;
        bool labelled = false;
        CTime time = 0;
        float value = 0;
    };
    // Moves the time-axis label anchor to endShowTime and updates the label phase and offset.
    void updateTimeLabelPhase();
    // Ticks of the time axis (x, right to left) and of a value axis (y, bottom to top), from the current layout.
    std::vector<Tick> timeTicks() const;
    std::vector<Tick> valueTicks(const TG_Axis& axis) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The part of the window an area stands for, for tests and the mouse handling.
    TG_Channel* findChannel(int id);
    const TG_Channel* findChannel(int id) const;
    TG_Axis* findAxis(int id);
    const TG_Axis* findAxis(int id) const;
    // The time label of `time` in the current time format.
    QString formatTime(CTime time) const;
    // x of a time in window pixels, and the time of an x.
    double timeToX(CTime time) const;
    // The value label of an axis.
    static QString formatAxisValue(const TG_Axis& axis, float value);

    // Channel and axis lists, in order of creation.
    std::list<TG_Channel> m_channels;
    std::list<TG_Axis> m_axes;
    // Guards the point lists.
    mutable std::recursive_mutex m_lock;

    // The twenty layout metrics.
    float m_indentUp = 0;
    float m_indentDown = 0;
    float m_indentLeft = 0;
    float m_indentRight = 0;
    float m_titleIndentUp = 0;
    float m_titleIndentDown = 0;
    float m_legendXSpaces = 0;
    float m_legendYSpaces = 0;
    float m_legendIndentUp = 0;
    float m_legendIndentDown = 0;
    float m_legendIndentLeft = 0;
    float m_legendIndentRight = 0;
    float m_legendSampleWidth = 0;
    float m_legendMarkerWidth = 0;
    float m_gridStepXPixel = 0;
    float m_gridStepYPixel = 0;
    float m_axesIndent = 0;
    float m_majorTickLength = 0;
    float m_minorTickLength = 0;
    float m_graphIndent = 0;

    // Appearance.
    bool m_titleShow = false;
    bool m_borderShow = true;
    bool m_gridXShow = true;
    bool m_gridYShow = true;
    bool m_legendShow = true;
    bool m_legendBorderShow = true;
    bool m_legendTransparent = false;
    bool m_legendExpanded = false;
    QString m_title;
    int m_timeFormat = 1;
    QRgb m_bgColor = 0;
    QRgb m_borderColor = 0;
    QRgb m_titleColor = 0;
    QRgb m_axisXColor = 0;
    QRgb m_gridColor = 0;
    QRgb m_legendColor = 0;
    QRgb m_legendBgColor = 0;
    QRgb m_legendBorderColor = 0;
    QPen m_axisXArrowPen;
    float m_axisXArrowCapHeight = 5;
    float m_axisXArrowCapWidth = 3;
    QPen m_borderPen;
    QPen m_legendBorderPen;
    QPen m_gridPen;
    QPen m_axisXPen;
    QFont m_titleFont;
    QFont m_axisFont;
    QFont m_legendFont;
    int m_cursorWndDistance = 20;

    // Areas: client, head, legend, value axes, time axis, plot; each as float and integer rectangle.
    QRect m_clientRect;
    QRectF m_clientRectF;
    QRectF m_headRectF;
    QRect m_headRect;
    QRectF m_legendRectF;
    QRect m_legendRect;
    QRectF m_axesYRectF;
    QRect m_axesYRect;
    QRectF m_axisXRectF;
    QRect m_axisXRect;
    QRectF m_graphRectF;
    QRect m_graphRect;
    bool m_headFits = true;
    bool m_legendFits = true;
    bool m_axesYFits = true;
    bool m_axisXFits = true;
    bool m_graphFits = true;
    // Derived values of the layout.
    float m_maxNameHeight = 0;
    float m_maxNameWidth = 0;
    float m_axesYLeft = 0;
    float m_axesYTop = 0;
    float m_axesYBottom = 0;
    float m_axesYX = 0;
    float m_axisXLeft = 0;
    float m_axisXTop = 0;
    float m_axisXRight = 0;
    float m_axisXBottom = 0;
    float m_graphLeft = 0;
    float m_graphTop = 0;
    float m_graphRight = 0;
    float m_graphBottom = 0;
    float m_graphWidth = 0;
    float m_graphHeight = 0;
    float m_pixelsPerSecond = 0;
    float m_timeLabelWidth = 0;
    float m_timeLabelHeight = 0;
    // Time-axis labels: anchor (0 = not set), phase (first tick labelled) and offset.
    CTime m_labelAnchor = 0;
    bool m_labelPhase = false;
    float m_labelOffset = 0;
    float m_resolutionX = 96;
    float m_resolutionY = 96;

    // Time window and modes.
    CTime m_startShowTime = 0;
    CTime m_endShowTime = 0;
    std::int64_t m_showTimeInterval = 1200;
    CTime m_startDataTime = 0;
    CTime m_endDataTime = 0;
    std::int64_t m_storedTimeInterval = 0;
    std::int64_t m_holdTimeInterval = 1200;
    std::uint32_t m_mode = kStaticMode;
    int m_timerId = 0;
    int m_timerPeriodMs = 1000;
    bool m_loading = false;
    std::atomic<bool> m_relayoutPending{false};
    bool m_useMinStep = true;
    std::unique_ptr<GraphState> m_savedView;

    // Mouse state and cursor.
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    float m_carry = 0;
    int m_pressedAxis = -1;
    int m_axisXPressed = -1;
    QPushButton* m_shownAutoscaleButton = nullptr;
    bool m_cursorShown = false;
    int m_cursorX = 0;
    QRect m_cursorRect;
    // The area the cursor was last drawn over on the window (cursorArea then); empty when it is not on it.
    QRect m_cursorDrawnArea;
    // The zoom rectangle and the frames of the zoom animation, drawn over the picture.
    QRect m_zoomRect;
    bool m_zoomRectShown = false;

    // Child buttons: legend show/hide (6000) and restore (6001).
    std::unique_ptr<QPushButton> m_legendButton;
    std::unique_ptr<QPushButton> m_restoreButton;

    // The painter whose device the layout measures texts on; null outside painting and printing.
    QPainter* m_currentGraphics = nullptr;
    bool m_printing = false;
    CurveDrawing m_curveDrawing = CurveDrawing::Columns;

    // The next paint draws the whole picture anew.
    void dropKeptPicture();
    // How many times the whole picture was drawn for the screen.
    std::uint64_t picturesDrawn() const { return m_picturesDrawn; }

private:
    void createWindowButtons();
    void createChannelWindows(TG_Channel& channel);
    std::unique_ptr<QPushButton> makeButton(const QString& caption, int controlId);
    void setChannelColors(TG_Channel& channel, QRgb color);
    void setAxisColors(TG_Axis& axis, QRgb color);
    // Draws one channel; `spans`, when given, are its columns worked out beforehand (device pixels).
    void drawChannelCurve(QPainter& painter, const TG_Channel& channel, const TG_Axis& axis, float width,
                          float height, const std::vector<QRect>* spans = nullptr);
    void drawArrowLine(QPainter& painter, QPointF from, QPointF to, const QPen& pen, float capHeight,
                       float capWidth);
    void paintComposed(QPainter& painter, const QRegion& region, bool forPrint);

    // What the kept picture shows: a change of anything here makes the next paint draw the picture anew. The
    // generation counts the invalidations (layout, appearance); the rest names data, time window, value ranges
    // and size, so these drop the picture even where no invalidation is asked for.
    struct PictureKey
    {
        struct Axis
        {
            int id;
            float min;
            float max;
            float valuePerPixel;
            int activeChannels;
            bool operator==(const Axis&) const = default;
        };
        struct Channel
        {
            int id;
            int axisId;
            bool show;
            std::uint64_t points;
            bool operator==(const Channel&) const = default;
        };
        std::uint64_t generation = 0;
        QSize size;
        qreal ratio = 1;
        QPointF resolution;
        CTime startShowTime = 0;
        CTime endShowTime = 0;
        QRectF graph;
        float pixelsPerSecond = 0;
        CurveDrawing curveDrawing = CurveDrawing::Columns;
        std::vector<Axis> axes;
        std::vector<Channel> channels;
        bool operator==(const PictureKey&) const = default;
    };
    PictureKey pictureKey(qreal ratio) const;
    // Repaints an area for what goes over the kept picture (cursor, focus frames, zoom rectangle) and keeps it.
    void updateOverlay(const QRect& area);

    // The window's picture without the overlays, as last drawn, and what it shows.
    QImage m_keptPicture;
    PictureKey m_keptPictureKey;
    std::uint64_t m_pictureGeneration = 0;
    std::uint64_t m_picturesDrawn = 0;
    void stopTimer();
    void startTimer();
    // Text size with a font on the current measuring device.
    QSizeF measureText(const QString& text, const QFont& font) const;
    int axisAt(QPoint point) const;
};

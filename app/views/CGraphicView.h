// The graph view: one graph window with a channel per archival logical parameter of the current data logger.
#pragma once

#include "app/views/CPaneChild.h"
#include "foundation/CTime.h"

#include <QWidget>

#include <cstdint>
#include <unordered_map>

class CDevice;
class CKelvaroDoc;
class CShellGraphWnd;
class CUpdateHint;
class QPainter;
class QPrinter;

// Its graph window (number 318) fills the view. Channels follow the document's current data logger (hint 10111),
// points follow period loads; a language change (hint 10002) names the axes again and keeps the points. One A4
// landscape page prints the graph. User-interface thread only.
class CGraphicView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kGraphWindowId = 318;
    // The page in its own units of 0.1 mm.
    static constexpr int kPageWidth = 2960;
    static constexpr int kPageHeight = 2100;

    // `document` may be null (no channels are ever built then); it must outlive the view.
    explicit CGraphicView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CGraphicView() override;

    CShellGraphWnd& Graph() { return *m_graph; }
    // The graph channel of a logical parameter (the PARAM_ID of its archive values); -1 when it has none.
    int ChannelOf(std::int32_t paramId) const;
    const std::unordered_map<std::int32_t, int>& ChannelMap() const { return m_channelMap; }
    std::int64_t ShowInterval() const { return m_showInterval; }

    // Drops every channel (their axes stay) and the channel map, then gives `device`'s archival parameters their
    // channels; nothing more without a device or when its parameters cannot be loaded.
    void BuildChannels(CDevice* device);

    void InitialUpdate() override;
    // The period's time window, emptied; each channel's step follows the logging period.
    void BeginPeriod(CTime from, CTime to) override;
    void SetLoggingPeriod(std::int32_t halfSeconds) override;
    void EndPeriod() override;

    // The print dialog, then the page on the printer it chose.
    void Print() override;
    void PrintPreview() override;
    // The printer of the print set-up, made to print one A4 landscape page.
    static void PreparePrinter(QPrinter& printer);
    // Draws the page on `painter`, whose device is the page at its own resolution: one unit is 0.1 mm over
    // 2960 x 2100 and the graph fills it.
    void DrawPage(QPainter& painter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnUpdate(const CUpdateHint& hint);
    // Each axis named after its unit in the current language.
    void SetAxisNames();
    void PrintPage(QPrinter& printer);

    CKelvaroDoc* m_document;
    CShellGraphWnd* m_graph;
    std::unordered_map<std::int32_t, int> m_channelMap;
    // The unit code of each axis the channels were given.
    std::unordered_map<int, std::uint16_t> m_axisUnits;
    std::int64_t m_showInterval = 60;
};

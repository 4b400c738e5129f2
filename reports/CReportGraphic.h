// CReportGraphic: the graph item of a report, an embedded graph window that only prints.
#pragma once

#include "foundation/CTime.h"
#include "reports/CReportBandItemBase.h"

#include <map>
#include <memory>

class CQuorGraphWnd;

// The graph window is never shown; it holds the channels and points the report loads. Channels are not stored.
// UI thread only.
class CReportGraphic : public CReportBandItemBase
{
public:
    static const CArchiveClass kArchiveClass;

    CReportGraphic();
    CReportGraphic(QPoint position, QSize size, std::wstring caption, std::wstring name);
    ~CReportGraphic() override;

    // The design box: white, framed, with the item's name.
    void Draw(QPainter& painter, QPoint origin) const override;
    // The graph into the item's rectangle.
    void Print(QPainter& painter, QPoint origin) override;

    // Static mode, the caption as title in black, short day-month time labels and one black axis without name.
    void SetupGraph();
    // A graph channel on the item's axis; a second channel for the same id replaces the id's entry.
    void AddChannel(int logicParamId, const std::wstring& name, float stepSeconds);
    void SetPeriod(CTime start, CTime end);
    void RemoveAllChannels();

    CQuorGraphWnd& GetGraphWnd() const { return *m_graph; }
    // The graph channel of a logical parameter, -1 when there is none.
    int FindChannel(int logicParamId) const;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    // Sets the graph up again.
    void Load(CArchiveReader& archive) override;

private:
    std::unique_ptr<CQuorGraphWnd> m_graph;
    int m_axisId = -1;
    std::map<int, int> m_channelIds;
};

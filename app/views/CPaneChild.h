// app/views: the data views the switch pane shows (graph, table, device log) and what it asks of them.
// What the switch pane asks of the toolbars and views it holds.
#pragma once

#include "foundation/CTime.h"

#include <QDate>
#include <QTime>

#include <cstdint>
#include <optional>

class CDBDeviceEventRecord;

// The archive toolbar's four date and time values, carried over when the views are made again.
struct CArchivePeriodValues {
    QDate fromDate;
    QTime fromTime;
    QDate toDate;
    QTime toTime;

    bool operator==(const CArchivePeriodValues&) const = default;
};

// Mixed into a toolbar or view widget of the switch pane; every call has a default that does nothing, so a child
// overrides what it takes part in. User-interface thread only.
class CPaneChild
{
public:
    // The answer to a report rebuild request when no view could take it.
    static constexpr std::int32_t kAbort = static_cast<std::int32_t>(0x80004004u);

    virtual ~CPaneChild() = default;

    // Right after the pane made the child: it shows the document's current data logger.
    virtual void InitialUpdate() {}
    // A period load: its start empties what the child shows of the load before and reads nothing, since the pane
    // paints the emptied children before the load's first read; then the logger's logging period (half-seconds, 0
    // when none is recorded; never given when it could not be read), each event, and its end.
    virtual void BeginPeriod(CTime /*from*/, CTime /*to*/) {}
    virtual void SetLoggingPeriod(std::int32_t /*halfSeconds*/) {}
    virtual void EndPeriod() {}
    virtual void AddEvent(const CDBDeviceEventRecord& /*event*/) {}
    // The report toolbar's requests, forwarded to the shown view: page set-up, and a rebuild of the report
    // (answered with the view's result; 0 by a view that ignores it).
    virtual void PageSetup() {}
    // The File menu's print and print preview, sent to the shown view.
    virtual void Print() {}
    virtual void PrintPreview() {}
    virtual std::int32_t RebuildReport() { return 0; }
    // The archive toolbar's period; nothing from the others.
    virtual std::optional<CArchivePeriodValues> PeriodValues() const { return std::nullopt; }
    virtual void SetPeriodValues(const CArchivePeriodValues& /*values*/) {}
};

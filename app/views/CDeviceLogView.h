// The device log view: the events of the current data logger in the loaded period.
#pragma once

#include "app/views/CPaneChild.h"
#include "app/grids/MyDgDeviceLog.h"

#include <QWidget>

#include <cstdint>

class CKelvaroDoc;
class CUpdateHint;

// Its grid (number 325) fills the view and holds the event rows. The rows are emptied at once when the document's
// current data logger changes (hint 10111) and at a period start; events arrive one by one, and the grid repaints
// once the period ends. A language change (hint 10002) sets the headings again and keeps the rows. Prints all rows with the headings on every page. User-interface thread only.
class CDeviceLogView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kGridId = 325;

    // `document` may be null; it must outlive the view.
    explicit CDeviceLogView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CDeviceLogView() override;

    MyDgDeviceLog& Grid() { return *m_grid; }

    void InitialUpdate() override;
    void BeginPeriod(CTime from, CTime to) override;
    void AddEvent(const CDBDeviceEventRecord& event) override;
    void EndPeriod() override;

    // The print dialog, then every page on the printer chosen.
    void Print() override;
    // Every page on the default printer, without a dialog.
    void PrintDirect();
    void PrintPreview() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnUpdate(const CUpdateHint& hint);
    void RemoveRows();

    CKelvaroDoc* m_document;
    MyDgDeviceLog* m_grid;
    // Repainting is suspended from a period start to its end.
    bool m_suspended = false;
};

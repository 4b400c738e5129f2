// The summary strip: per archival logical parameter its unit and the minimum, maximum and average of the valid
// values of the loaded period.
#pragma once

#include "app/views/CPaneChild.h"
#include "app/grids/MyDgArchSummaryInfo.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CDBArchRecord;
class CDevice;
class CKelvaroDoc;
class CUpdateHint;

// One row of the strip.
class CSummaryArchInfo
{
public:
    static constexpr double kNoMinimum = 1.7e+308;
    static constexpr double kNoMaximum = -1.7e+308;

    explicit CSummaryArchInfo(std::int32_t paramId) : m_paramId(paramId) {}
    virtual ~CSummaryArchInfo() = default;

    // Counts a valid value.
    void Add(double data);
    void Reset();

    std::int32_t m_paramId;
    QString m_name;
    // The unit's code and its symbol in the current language.
    std::uint16_t m_unitCode = 0;
    QString m_unit;
    double m_minimum = kNoMinimum;
    double m_maximum = kNoMaximum;
    double m_average = 0;
    double m_sum = 0;
    std::int32_t m_count = 0;
};

// Sits below the graph, table and device log views. Rows follow the document's current data logger (hint 10111);
// its height (the top heading, a row height per row and 8) follows the rows, and the switch pane lays out again
// when it changes. A language change (hint 10002) sets the headings and units again and keeps the values.
// User-interface thread only.
class CToolbarMinmaxView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kGridControlId = 1036;
    static constexpr int kExtraHeight = 8;
    // The form's size until its parent lays it out.
    static constexpr int kInitialWidth = 205;
    static constexpr int kInitialHeight = 90;

    // `document` may be null (no rows are ever built then); it must outlive the strip.
    explicit CToolbarMinmaxView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CToolbarMinmaxView() override;

    MyDgArchSummaryInfo& Grid() { return *m_grid; }
    const std::vector<std::unique_ptr<CSummaryArchInfo>>& Rows() const { return m_rows; }
    int StripHeight() const { return m_stripHeight; }

    // A row per archival parameter of `device` (none without a device or when its parameters cannot be loaded),
    // shown empty; then the height is worked out again and the switch pane told.
    void BuildRows(CDevice* device);
    void ResetValues();
    // A value of the period being loaded: counted in the row of its PARAM_ID when its state is 0; ignored otherwise.
    void AddValue(const CDBArchRecord& value);
    // Unit, minimum, maximum and average of every row; "---" for a row without values.
    void ShowValues();

    void InitialUpdate() override;
    void BeginPeriod(CTime from, CTime to) override;
    void EndPeriod() override;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnUpdate(const CUpdateHint& hint);
    void ComputeHeight();

    CKelvaroDoc* m_document;
    std::vector<std::unique_ptr<CSummaryArchInfo>> m_rows;
    int m_stripHeight = 0;
    MyDgArchSummaryInfo* m_grid;
};

// The archive toolbar: the current data logger and the period to load, with "Load" and "Abort".
#pragma once

#include "app/views/CPaneChild.h"
#include "foundation/CTime.h"

#include <QWidget>

class CDevice;
class CKelvaroDoc;
class CUpdateHint;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// Across the top of the switch pane in every mode. Follows the document's current data logger (hint 10111), the
// changes synchronisation makes to its label and row (hint 10108) and the language of the texts (hint 10002).
// "Load" hands the period to the main window, queued, so the load runs from the event loop; "Abort" stops a
// running load at once and is the one control that takes input while the program is busy. The period is not
// checked here: the main frame refuses a start that is not before the end. User-interface thread only.
class CToolbarView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kSerialNoId = 1072;
    static constexpr int kLabelId = 1057;
    static constexpr int kFromDateId = 1065;
    static constexpr int kFromTimeId = 1066;
    static constexpr int kToDateId = 1067;
    static constexpr int kToTimeId = 1069;
    static constexpr int kLoadId = 1075;
    static constexpr int kAbortId = 1076;

    // `document` may be null (no data logger is ever shown then); it must outlive the toolbar.
    explicit CToolbarView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CToolbarView() override;

    // The serial number and label of `device`; "- Data Logger not selected -" and an empty label for null.
    void ShowDevice(const CDevice* device);
    // Both "From" pickers show `from`, both "To" pickers `to`, in local time.
    void SetPeriod(CTime from, CTime to);
    // "Load" enabled and "Abort" disabled when true; the reverse when false.
    void EnableLoad(bool enable);
    // The pickers read as local time; a date and time that the local clock skips reads as the C library decides.
    CTime PeriodFrom() const;
    CTime PeriodTo() const;

    // "Load" and "Abort" as the buttons run them.
    void OnLoad();
    void OnAbort();

    void InitialUpdate() override;
    std::optional<CArchivePeriodValues> PeriodValues() const override;
    void SetPeriodValues(const CArchivePeriodValues& values) override;

    QPushButton& LoadButton() { return *m_load; }
    QPushButton& AbortButton() { return *m_abort; }
    QLineEdit& SerialNoEdit() { return *m_serialNo; }
    QLineEdit& LabelEdit() { return *m_label; }

private:
    void OnUpdate(const CUpdateHint& hint);
    // The pickers in the form of the language of the program's texts (again after a switch, hint 10002).
    void ShowPeriodInDisplayForm();

    CKelvaroDoc* m_document;
    QLineEdit* m_serialNo;
    QLineEdit* m_label;
    QDateEdit* m_fromDate;
    QTimeEdit* m_fromTime;
    QDateEdit* m_toDate;
    QTimeEdit* m_toTime;
    QPushButton* m_load;
    QPushButton* m_abort;
};

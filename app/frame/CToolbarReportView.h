// The report toolbar: which sections and channels the report holds, and its page set-up.
#pragma once

#include "app/views/CPaneChild.h"

#include <QWidget>

#include <cstdint>

class CDevice;
class CKelvaroDoc;
class CUpdateHint;
class MyDgChannelList;
class QCheckBox;
class QGroupBox;
class QPushButton;

// At the left of the switch pane in the report mode. Its channel grid lists the archival parameters of the
// document's current data logger (hint 10111); the check boxes and the channel rows change the document's report
// and ask the shown view to rebuild it, and do nothing while the document has no report. "Page Setup..." goes to
// the shown view through the switch pane. A language change (hint 10002) sets the captions again and keeps the
// choices. User-interface thread only.
class CToolbarReportView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kTableId = 1154;
    static constexpr int kEventLogId = 1155;
    static constexpr int kGraphId = 1156;
    static constexpr int kPageSetupId = 1157;
    static constexpr int kChannelGridId = 1036;

    // `document` may be null (nothing is ever listed then); it must outlive the toolbar.
    explicit CToolbarReportView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CToolbarReportView() override;

    // One ticked row per archival parameter of `device`, in its list order; none without a device or when its
    // parameters cannot be loaded.
    void ShowChannels(CDevice* device);
    // A channel row changed: the report's channels become the ticked rows in list order, then the shown view
    // rebuilds it; its answer is returned. The abort answer without a report.
    long OnChannelChanged();

    void InitialUpdate() override;

    MyDgChannelList& ChannelGrid() { return *m_channels; }
    QCheckBox& TableBox() { return *m_table; }
    QCheckBox& EventLogBox() { return *m_eventLog; }
    QCheckBox& GraphBox() { return *m_graph; }
    QPushButton& PageSetupButton() { return *m_pageSetup; }

private:
    // Every caption in the current language.
    void SetTexts();
    void OnUpdate(const CUpdateHint& hint);
    void OnSectionBox(QCheckBox* box);
    std::int32_t RebuildReport() override;

    CKelvaroDoc* m_document;
    CDevice* m_device = nullptr;
    QCheckBox* m_table;
    QCheckBox* m_eventLog;
    QCheckBox* m_graph;
    QPushButton* m_pageSetup;
    QGroupBox* m_included;
    QGroupBox* m_channelBox;
    QWidget* m_channelPlace;
    MyDgChannelList* m_channels;
};

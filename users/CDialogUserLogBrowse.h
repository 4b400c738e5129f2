// The user event log browser: the events of a chosen interval in the grid, filtered by action without a reload.
#pragma once

#include "database/CDBActionDescrList.h"
#include "foundation/CTime.h"
#include "users/CUserLogLoader.h"
#include "users/CUserLogNames.h"
#include "users/MyDgUserLog.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CKelvaroApp;
class QCalendarWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

// Dialog 336. Opens on the local date at 00:00 for one day; at the first idle moment every offered action is
// ticked and that day is loaded, and the dialog grows, as far as the screen allows, to where every column of the
// grid shows whole (a window system may have maximized it already). Owns the loaded records; the grid borrows those
// shown. Names are looked up by id in maps read when the dialog opens; a filter change moves all rows of one action
// in one pass and never reads the database. A load reads on a worker thread while the window repaints, with its
// progress and a Cancel button beside "Load". User-interface thread only.
class CDialogUserLogBrowse : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 336;
    static constexpr int kGrid = 1036;
    static constexpr int kCalendar = 1037;
    static constexpr int kTime = 1038;
    static constexpr int kLoad = 1039;
    static constexpr int kFirstPeriodButton = 1040;
    static constexpr int kAll = 1046;
    static constexpr int kFrom = 1047;
    static constexpr int kTo = 1048;
    static constexpr int kFilter = 1049;
    static constexpr int kSelectAll = 1013;
    static constexpr int kDeselectAll = 1014;
    // The load's progress and its Cancel button, shown while a load runs.
    static constexpr int kLoadProgress = 1050;
    static constexpr int kCancelLoad = 1051;

    // The computer's clock in seconds since 1970 (UTC).
    using Clock = std::function<CTime()>;
    // Replaces the clock of the dialogs made from then on (tests); null restores the system clock.
    static void SetClock(Clock clock);

    // Reads the offered actions, the users and the hosts (a failed read shows its box and the dialog goes on).
    CDialogUserLogBrowse(CKelvaroApp& app, QWidget* parent = nullptr);
    ~CDialogUserLogBrowse() override;

    // Replaces the grid's records with the events of start < DATETIME <= end; a failed read shows 40396. Returns
    // once the load has ended; a cancelled one leaves the grid empty.
    void OnLoad();
    void OnPeriodButton(std::int64_t seconds);
    void OnPeriodAll();
    void OnDateTimeChange();
    void OnSelectAll();
    void OnDeselectAll();
    void HideAction(std::int32_t actionId);
    void ShowAction(std::int32_t actionId);

    QString GetUserText(std::int32_t userId) const;
    QString GetHostText(std::int32_t hostId) const;
    QString GetActionText(std::int32_t actionId) const;

    // The interval: the chosen date and time as local time, and that plus the period (or now, for "All").
    CTime GetStartTime() const;
    CTime GetEndTime() const;

    MyDgUserLog& Grid() { return m_grid; }
    QTreeWidget& FilterTree() { return *m_filter; }
    bool IsSetUp() const { return m_setUp; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadNames();
    // The first idle moment: the filter filled, the first load, then OpenWideEnough.
    void OnKickIdle();
    // Grows the window to its size hint, which has every column whole, within the screen's free room.
    void OpenWideEnough();
    void UpdatePeriodTexts();
    void OnFilterItemChanged(QTreeWidgetItem* item);
    // Ticks or clears every box without reaching the filter handler.
    void SetAllChecked(bool checked);
    // The rows of a finished load, made for `view`, in place of the grid's.
    void TakeRows(CUserLogLoader::Rows rows, const CUserLogLoader::View& view);

    CKelvaroApp& m_app;
    MyDgUserLog m_grid;
    QCalendarWidget* m_calendar;
    QTimeEdit* m_time;
    std::int64_t m_period = 86400;
    bool m_periodSet = true;
    QTreeWidget* m_filter;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QProgressBar* m_loadProgress;
    QPushButton* m_cancelLoad;
    CDBActionDescrList m_actions;
    // Unknown ids' texts are kept as they are made.
    mutable CUserLogNames m_names;
    std::unordered_set<std::int32_t> m_filterSet;
    // The records of the last load and each action's records; the grid holds those shown.
    CUserLogLoader::Rows m_loaded;
    // The actions whose records are in the grid: all of one action or none.
    std::unordered_set<std::int32_t> m_shownActions;
    // While a load runs.
    CUserLogLoader* m_loader = nullptr;
    bool m_setUp = false;
    bool m_changingBoxes = false;
};

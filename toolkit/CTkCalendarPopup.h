// The month calendar that a date editor drops down.
#pragma once

#include "toolkit/CTkDateTime.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QEventLoop;
class QPushButton;

// Shows 42 days from the first day of the week on, with the month and year as title, arrows to step months, "Today"
// and "None", in its owner's locale (taken again when its own locale is set). Pick runs it modally until a day,
// "Today" or "None" is chosen, or it is cancelled (Escape, a right click, a click outside, losing the mouse, or its
// owner going away or being hidden).
class CTkCalendarPopup : public QWidget
{
    Q_OBJECT

public:
    explicit CTkCalendarPopup(QWidget* parent = nullptr);
    ~CTkCalendarPopup() override;

    // Takes the owner's font, sizes and lays out the popup and makes its buttons. false for a null owner.
    bool Create(QWidget* owner);
    // ownerRect: global coordinates. On true, value holds the choice (a valid day or null). false at once when both
    // limits are valid and the lower is not before the upper.
    bool Pick(CTkDateTime& value, const CTkDateTime& lower, const CTkDateTime& upper, const QRect& ownerRect);
    bool IsPicking() const { return m_loop != nullptr && !m_finished; }

    // What a shown popup displays, for its users and tests.
    QDate DisplayedMonth() const { return m_month; }
    QDate FirstShownDay() const;
    QDate SelectedDay() const { return m_selected; }
    QString TitleText() const;
    // The seven weekday letters from the first day of the week on.
    QStringList WeekdayLetters() const;
    // Cells of the day area, 0 to 41, in popup coordinates.
    QRect DayCellRect(int index) const;
    QRect PreviousArrowRect() const { return m_prevArrow; }
    QRect NextArrowRect() const { return m_nextArrow; }
    QPushButton* TodayButton() const { return m_today; }
    QPushButton* NoneButton() const { return m_none; }
    // The day the popup takes as today; tests pin it.
    void SetTodayForTesting(const QDate& today) { m_testToday = today; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Arrow { None, Previous, Next };

    void Layout();
    void Finish(bool chosen);
    bool WithinLimits(const QDate& day) const;
    bool MonthOverlapsLimits(const QDate& month) const;
    int DayIndexAt(const QPoint& point) const;
    void Step(Arrow arrow);
    void SelectDay(const QDate& day);

    QPointer<QWidget> m_owner;
    QPushButton* m_today = nullptr;
    QPushButton* m_none = nullptr;
    QPushButton* m_title = nullptr;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    QRect m_dayArea;
    QRect m_prevArrow;
    QRect m_nextArrow;
    QDate m_lower;
    QDate m_upper;
    QDate m_todayDate;
    QDate m_month;
    QDate m_selected;
    CTkDateTime m_result;
    bool m_trackingDay = false;
    Arrow m_repeating = Arrow::None;
    QTimer m_repeatTimer;
    QEventLoop* m_loop = nullptr;
    bool m_chosen = false;
    bool m_finished = false;
    QDate m_testToday;
};

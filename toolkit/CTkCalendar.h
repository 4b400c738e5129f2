// A date editor: an edit with a drop button that opens a month calendar.
#pragma once

#include "toolkit/CTkDateTime.h"

#include <QWidget>

class CTkCalendarPopup;
class QLineEdit;
class QLocale;

// Keeps a date value (valid, invalid or null) between a lower and an upper limit. The drop button at the right
// edge shows while the edit has the focus. The edit's notifications are passed on as the control's own
// (EditNotify). Texts are read and shown in the widget's locale (QWidget::locale); setting another one shows the value
// and the popup's names in it.
class CTkCalendar : public QWidget
{
    Q_OBJECT

public:
    // The edit's notifications.
    static constexpr int EN_SETFOCUS = 0x0100;
    static constexpr int EN_KILLFOCUS = 0x0200;
    static constexpr int EN_CHANGE = 0x0300;
    static constexpr int EN_UPDATE = 0x0400;

    explicit CTkCalendar(QWidget* parent = nullptr);
    ~CTkCalendar() override;

    void ShowDropButton(bool show);
    bool IsDropButtonShown() const { return m_dropButtonShown; }
    int GetDropButtonWidth() const { return m_dropButtonWidth; }

    // false for an invalid limit or a lower limit after the upper; the old limits stay. A null limit is no limit.
    bool SetRange(const CTkDateTime& lower, const CTkDateTime& upper);
    CTkDateTime GetLower() const { return m_lower; }
    CTkDateTime GetUpper() const { return m_upper; }
    // Moves a valid value into the limits.
    void ClampToRange();
    // Reads the edit's text from its first digit on as a date and time; null when it is no date.
    CTkDateTime GetDate();
    CTkDateTime GetValue() const { return m_value; }
    // Sets the value and shows it.
    void SetDate(const CTkDateTime& value);
    // "None" for null; with an empty display format the short weekday name and the date (and a time other than
    // midnight); otherwise the value in the display format (Qt date-time format codes).
    QString GetDisplayText() const;
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }

    QLineEdit* Edit() const { return m_edit; }
    CTkCalendarPopup* Popup() const { return m_popup; }
    // Reads the text, opens the popup under the control and shows the picked value; true when one was picked.
    bool DropDown();

    // The text of a date in `locale`, the year in full.
    static QString FormatDate(const QDate& date, const QLocale& locale);
    // Parses from the first digit on in `locale`; null when the text is no date.
    static CTkDateTime ParseDate(const QString& text, const QLocale& locale);

signals:
    void EditNotify(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceEdit();

    QLineEdit* m_edit;
    CTkDateTime m_value;
    CTkDateTime m_upper;
    CTkDateTime m_lower;
    CTkCalendarPopup* m_popup;
    bool m_dropButtonShown = false;
    int m_dropButtonWidth;
    QString m_displayFormat;
};

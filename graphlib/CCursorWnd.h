// The value popup of a graph window's cursor: one per channel, showing its name and its value at the cursor.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class CQuorGraphWnd;

class CCursorWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* kNoValue = "---";
    // The popup is at least this large, and as large as its title and value in their fonts.
    static constexpr int kMinWidth = 80;
    static constexpr int kMinHeight = 40;

    CCursorWnd(CQuorGraphWnd* owner, const QString& title);

    void SetTitle(const QString& title);
    const QString& Title() const { return m_title; }
    // Stores the value and shows it with six decimals.
    void SetValue(float value);
    // Shows "---".
    void ClearValue();
    float Value() const { return m_value; }
    const QString& ValueText() const { return m_valueText; }
    const QFont& TitleFont() const { return m_boldFont; }
    const QFont& ValueFont() const { return m_normalFont; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Inside the rounded frame.
    static constexpr int kMargin = 5;

    // The size the title and the value need.
    QSize TextSize() const;
    // Sizes the popup to its texts (at least kMinWidth x kMinHeight).
    void FitText();

    CQuorGraphWnd* m_owner;
    QString m_title;
    float m_value = 0;
    QString m_valueText;
    QFont m_boldFont;
    QFont m_normalFont;
    QPoint m_pressPoint;
    bool m_dragging = false;
};

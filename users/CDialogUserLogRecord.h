// The dialog that shows one user event in full.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Dialog 338: five read-only texts under "Event info" and a Close button that keeps the focus. The caller sets
// the texts, then runs it through the shell's dialog hook. User-interface thread only.
class CDialogUserLogRecord : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 338;
    static constexpr int kDescription = 339;
    static constexpr int kDateTime = 340;
    static constexpr int kUser = 341;
    static constexpr int kAction = 342;
    static constexpr int kHost = 343;
    static constexpr int kClose = 2;

    explicit CDialogUserLogRecord(QWidget* parent = nullptr);

    void SetDateTime(const QString& text);
    void SetUser(const QString& text);
    void SetHost(const QString& text);
    void SetAction(const QString& text);
    void SetDescription(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QLineEdit* m_dateTime;
    QLineEdit* m_user;
    QLineEdit* m_host;
    QLineEdit* m_action;
    QPlainTextEdit* m_description;
    QPushButton* m_close;
};

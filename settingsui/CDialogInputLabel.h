// The dialog that asks for a label, chosen from the labels of the database or typed.
#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QString>
#include <QTimer>

class QComboBox;

// Dialog 363. The labels are read at the first moment the dialog's event loop is idle; a failed read is tried
// again the next time the loop goes idle, with no message. The label comes back exactly as typed (no trimming).
// User-interface thread only.
class CDialogInputLabel : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 363;
    static constexpr int kLabelCombo = 1091;

    explicit CDialogInputLabel(QWidget* parent = nullptr);
    ~CDialogInputLabel() override;

    void SetLabel(const QString& label);
    const QString& GetLabel() const { return m_label; }
    bool IsLoaded() const { return m_loaded; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Reads the labels of the application's database into the list; false when it could not.
    bool LoadLabels();
    void OnIdle();
    void StopWaitingForIdle();

    QString m_label;
    bool m_loaded = false;
    QComboBox* m_combo = nullptr;
    // The first idle moment after the dialog shows.
    QTimer m_firstIdle;
    // The retry after a failed read: the next time the event loop is about to wait.
    QMetaObject::Connection m_retry;
};

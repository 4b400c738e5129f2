// The dialog that asks for one line of text under a caption and a prompt.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// Dialog 345. The caller sets the prompt and the value before running it and reads the value after OK, trimmed
// at both ends. User-interface thread only.
class CDialogInputValue : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 345;
    static constexpr int kPrompt = 1060;
    static constexpr int kValueEdit = 1062;

    explicit CDialogInputValue(const QString& caption, QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    void SetValue(const QString& value);
    QString GetValue() const { return m_value; }

    void accept() override;

private:
    QString m_value;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
};

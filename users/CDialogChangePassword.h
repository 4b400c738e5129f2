// The change-password dialog: a new password typed twice, handed back as its code.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// Dialog 333. Accepted only when both entries are equal and the password has a code; any text is a password,
// the empty one too. Writes nothing to the database. Lives for one modal run, user-interface thread only.
class CDialogChangePassword : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 333;
    static constexpr int kPasswordEdit = 1004;
    static constexpr int kConfirmEdit = 1005;

    explicit CDialogChangePassword(QWidget* parent = nullptr);

    // The new password's code after an accepted run; empty before.
    const std::wstring& GetPasswordCode() const { return m_passwordCode; }

    void OnOK();

private:
    void OnInitDialog();

    std::wstring m_passwordCode;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
};

// The login dialog: the user picked or typed, and the password checked against the users table.
#pragma once

#include "database/CDBUserDescr.h"
#include "database/CDBUserDescrList.h"

#include <QDialog>

class CKelvaroApp;
class QComboBox;
class QLineEdit;

// Dialog 314. Lists the users of the database except the two built-in accounts, which can be typed; typing in the
// user box completes a listed name. Accepted only after the password matched; the caller then takes the user
// from GetResultUser. Writes nothing to the database. Lives for one modal run, user-interface thread only.
class CDialogLogin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 314;
    static constexpr int kUserCombo = 1003;
    static constexpr int kPasswordEdit = 1004;

    explicit CDialogLogin(CKelvaroApp& application, QWidget* parent = nullptr);

    // The user accepted; a default user until a login succeeded.
    const CDBUserDescr& GetResultUser() const { return m_resultUser; }

    // Checks the typed user and password; closes the dialog on success, otherwise tells why and stays open.
    void OnOK();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the users (a failed read runs the database-error reporter) and lists all but the built-in accounts.
    void OnInitDialog();
    // Completes the typed text with the next listed name it begins (letter case ignored), the added part
    // selected.
    void OnEditChangeUser(const QString& typed);
    // The user of that full name: the built-in account among several of that name, else the first; a user with
    // id 0 when none has it.
    CDBUserDescr FindCandidate(const std::wstring& fullName) const;
    bool IsBuiltIn(const CDBUserDescr& user) const;

    CKelvaroApp& m_application;
    CDBUserDescrList m_users;
    CDBUserDescr m_resultUser;
    QComboBox* m_userCombo = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    // Set while a key that deletes text is handled: a deletion is never completed again.
    bool m_deleting = false;
};

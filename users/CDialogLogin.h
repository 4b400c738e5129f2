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
// from GetResultUser. A read or a check that fails is reported (the reporter reconnects) and made once more; the
// user and the password are called wrong only by a check the database made. Writes nothing to the database. Lives
// for one modal run, user-interface thread only.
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
    // Reads the users and lists them, the wait shown meanwhile.
    void OnInitDialog();
    // The users into m_users; a failed read is reported and made once more when the database answers again. False
    // when no read succeeded.
    bool ReadUsers();
    // All but the built-in accounts into the user box, the typed text kept.
    void ListUsers();
    // Reads the users when they could not be read before, then checks the typed user's password (`result` as
    // CdbLoggers::CheckUserPassword gives it), the wait shown meanwhile; false when the database made no check.
    bool CheckTypedUser(const std::wstring& passwordCode, CDBUserDescr& candidate, int& result);
    // Completes the typed text with the next listed name it begins (letter case ignored), the added part
    // selected.
    void OnEditChangeUser(const QString& typed);
    // The user of that full name: the built-in account among several of that name, else the first; a user with
    // id 0 when none has it.
    CDBUserDescr FindCandidate(const std::wstring& fullName) const;
    bool IsBuiltIn(const CDBUserDescr& user) const;

    CKelvaroApp& m_application;
    CDBUserDescrList m_users;
    // Whether m_users is what the database gave; a list it could not give is read again at the next try.
    bool m_listed = false;
    CDBUserDescr m_resultUser;
    QComboBox* m_userCombo = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    // Set while a key that deletes text is handled: a deletion is never completed again.
    bool m_deleting = false;
};

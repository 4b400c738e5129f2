// The confirm-login dialog: the logged-in user types his password again before a password is changed.
#pragma once

#include "database/CDBUserDescr.h"

#include <QDialog>

class CKelvaroApp;
class QLineEdit;

// Dialog 335, opened only while `user` is logged in. Accepted only with the confirmation flag set, which happens
// exactly when the password matched; a password the database found different shows 40552, a check the database did
// not make (after the reporter's reconnection and one more try) 40553 with its reason, and the dialog stays open.
// Lives for one modal run, user-interface thread only.
class CDialogConfirmLogin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 335;
    static constexpr int kUserEdit = 341;
    static constexpr int kPasswordEdit = 1004;

    CDialogConfirmLogin(CKelvaroApp& application, const CDBUserDescr& user, QWidget* parent = nullptr);

    // 1 once the password matched, else 0.
    int GetConfirmed() const { return m_confirmed; }

    void OnOK();

private:
    void OnInitDialog();

    CKelvaroApp& m_application;
    const CDBUserDescr m_user;
    int m_confirmed = 0;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
};

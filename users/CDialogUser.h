// The user dialog: the names, the own rights and the password of one user, on a working copy.
#pragma once

#include "database/CDBUserDescr.h"
#include "toolkit/CTkLayoutManager.h"
#include "users/CActionLists.h"
#include "users/CUser.h"

#include <QDialog>

#include <memory>
#include <vector>

class CKelvaroApp;
class QLineEdit;
class QPushButton;

// Dialog 321. Edits a copy of `source` (or, without one, a new user) and touches no table: after OK the caller
// reads the working copy; after Cancel nothing has changed. `otherUsers` are the users already known, whose full
// names the edited user may not take. Lives for one modal run; user-interface thread only.
class CDialogUser : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 321;
    static constexpr int kFirstNameEdit = 1020;
    static constexpr int kSecondNameEdit = 1021;
    static constexpr int kLastNameEdit = 1022;
    static constexpr int kPasswordButton = 1030;
    static constexpr int kAllowButton = 1011;
    static constexpr int kDenyButton = 1012;
    static constexpr int kAllowAllButton = 1013;
    static constexpr int kDenyAllButton = 1014;
    static constexpr int kMinimumWidth = 500;
    static constexpr int kMinimumHeight = 450;

    CDialogUser(CKelvaroApp& application, CUser* source, std::vector<CDBUserDescr> otherUsers,
                QWidget* parent = nullptr);

    CUser& GetWorkingCopy() { return *m_workingCopy; }

    void OnOK();
    void OnAllow() { m_lists.Allow(); }
    void OnDeny() { m_lists.Deny(); }
    void OnAllowAll() { m_lists.AllowAll(); }
    void OnDenyAll() { m_lists.DenyAll(); }
    // Asks for the new password, after the logged-in user's own when an existing user is edited. The password of
    // a user who holds the factory right is set only by the built-in "root": anybody else gets the factory
    // refusal and nothing is asked.
    void OnChangePassword();

private:
    void OnInitDialog();
    void SetUpLayout();
    // True when the names may be stored; otherwise the reason's box is shown and the focus set.
    bool CheckNames(const CDBUserDescr& names);
    // Runs the change-password dialog and stores its code; true when it was accepted.
    bool AskNewPassword();

    CKelvaroApp& m_application;
    CUser* m_source;
    std::unique_ptr<CUser> m_workingCopy;
    std::vector<CDBUserDescr> m_otherUsers;
    CActionLists m_lists;
    CTkLayoutManager m_layout;
    QLineEdit* m_lastNameEdit = nullptr;
    QLineEdit* m_firstNameEdit = nullptr;
    QLineEdit* m_secondNameEdit = nullptr;
    QPushButton* m_passwordButton = nullptr;
};

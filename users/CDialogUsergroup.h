// The user-group dialog: the name and the rights of one group, on a working copy.
#pragma once

#include "toolkit/CTkLayoutManager.h"
#include "users/CActionLists.h"
#include "users/CUsergroup.h"

#include <QDialog>

#include <memory>

class CKelvaroApp;
class QLineEdit;

// Dialog 319. Edits a copy of `source` (or, without one, a new group) and touches no table: after OK the caller
// reads the working copy; after Cancel nothing has changed. Lives for one modal run; user-interface thread only.
class CDialogUsergroup : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 319;
    static constexpr int kNameEdit = 1008;
    static constexpr int kAllowButton = 1011;
    static constexpr int kDenyButton = 1012;
    static constexpr int kAllowAllButton = 1013;
    static constexpr int kDenyAllButton = 1014;
    static constexpr int kMinimumWidth = 500;
    static constexpr int kMinimumHeight = 400;

    CDialogUsergroup(CKelvaroApp& application, CUsergroup* source, QWidget* parent = nullptr);

    CUsergroup& GetWorkingCopy() { return *m_workingCopy; }

    void OnOK();
    void OnAllow() { m_lists.Allow(); }
    void OnDeny() { m_lists.Deny(); }
    void OnAllowAll() { m_lists.AllowAll(); }
    void OnDenyAll() { m_lists.DenyAll(); }

private:
    void OnInitDialog();
    void SetUpLayout();

    CUsergroup* m_source;
    std::unique_ptr<CUsergroup> m_workingCopy;
    CActionLists m_lists;
    CTkLayoutManager m_layout;
    QLineEdit* m_nameEdit = nullptr;
};

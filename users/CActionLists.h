// The two action lists of the user and group dialogs: the pool of actions not held and the actions allowed.
#pragma once

#include "database/CDBActionDescrList.h"
#include "users/CBuiltInAccounts.h"

#include <QString>

class CKelvaroApp;
class QTreeWidget;
class QWidget;

// Moves actions between the pool and the working copy's allowed actions, keeping the two lists on screen in
// step. Both lists are sorted one-column lists with multiple selection, showing only the actions that need a
// grant, each entry carrying its action's id. The factory right moves only when the logged-in user is the
// built-in "root"; anybody else gets the refusal box and nothing of it changes. The lists are children of the
// dialog, made here. User-interface thread only.
class CActionLists
{
public:
    static constexpr int kDenyList = 1009;
    static constexpr int kAllowList = 1010;

    // `allowed` is the working copy's list; it must outlive this object.
    CActionLists(CKelvaroApp& application, QWidget& dialog, CDBActionDescrList& allowed);

    QTreeWidget* DenyList() const { return m_denyList; }
    QTreeWidget* AllowList() const { return m_allowList; }
    const CBuiltInAccounts& Accounts() const { return m_accounts; }

    // The pool from the catalogue (and the reserved actions when offered) less the allowed ones, then both lists.
    void Build();
    // The width a list needs to show the widest entry of either list without a horizontal scroll bar, room for
    // a vertical one included.
    int NeededListWidth() const;

    // The selected pool entries to the allowed actions.
    void Allow();
    // The selected allowed entries back to the pool.
    void Deny();
    // Every pool action, shown or not, to the allowed actions.
    void AllowAll();
    // Every allowed action back to the pool.
    void DenyAll();

private:
    void Fill();
    static void FillList(QTreeWidget& list, const CDBActionDescrList& actions);
    static void AddEntry(QTreeWidget& list, const CDBActionDescr& action);
    static void FitColumns(QTreeWidget& list);
    // Moves the selected entries of `from` (whose actions are in `source`) to `to` and `target`.
    void MoveSelected(QTreeWidget& from, CDBActionDescrList& source, QTreeWidget& to, CDBActionDescrList& target);
    void RefuseFactory();
    QTreeWidget* MakeList(int number, const QString& heading);

    CKelvaroApp& m_application;
    QWidget& m_dialog;
    CDBActionDescrList& m_allowed;
    CDBActionDescrList m_pool;
    CBuiltInAccounts m_accounts;
    QTreeWidget* m_denyList = nullptr;
    QTreeWidget* m_allowList = nullptr;
};

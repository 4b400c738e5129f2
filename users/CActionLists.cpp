// Filling the two action lists and moving actions between them; the factory right stays put unless it may change.
#include "users/CActionLists.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t IDS_DENY_HEADING = 46760;
constexpr std::uint32_t IDS_ALLOW_HEADING = 46761;
constexpr std::uint32_t IDS_FACTORY_REFUSED = 46762;
constexpr std::uint32_t IDS_FACTORY_REFUSED_LOG = 46763;

// A linear scan by id; Build calls it once per catalogue action, so an action already in the
// working copy's allowed list never enters the pool.
bool Holds(const CDBActionDescrList& actions, std::int32_t id)
{
    return std::any_of(actions.begin(), actions.end(),
                       [id](const CDBActionDescr& action) { return action.m_id == id; });
}

}

// m_accounts is taken from the application once here, so the root and support ids and the
// logged-in user it judges by are the ones at construction.
CActionLists::CActionLists(CKelvaroApp& application, QWidget& dialog, CDBActionDescrList& allowed)
    : m_application(application),
      m_dialog(dialog),
      m_allowed(allowed),
      m_accounts(CBuiltInAccounts::FromApplication(application))
{
    // Both lists are made here, so DenyList and AllowList are non-null from construction on; each
    // list's number becomes its object name, for example "1009" for the pool list.
    m_denyList = MakeList(kDenyList, ShellText(IDS_DENY_HEADING));
    m_allowList = MakeList(kAllowList, ShellText(IDS_ALLOW_HEADING));
}

QTreeWidget* CActionLists::MakeList(int number, const QString& heading)
{
    auto* list = new QTreeWidget(&m_dialog);
    list->setObjectName(QString::number(number));
    list->setColumnCount(1);
    list->setHeaderLabels({heading});
    list->headerItem()->setTextAlignment(0, Qt::AlignLeft);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With sorting on, entries added later by AddEntry go to their sorted place, so row order
    // never follows the order of the action lists.
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    return list;
}

void CActionLists::Build()
{
    // The pool is rebuilt from scratch, so calling Build again adds no duplicates; m_allowed is
    // left as it is.
    m_pool.RemoveAll();
    const auto offer = [this](const CDBActionDescrList& actions) {
        for (const CDBActionDescr& action : actions) {
            if (!Holds(m_allowed, action.m_id))
                m_pool.AddTail(action);
        }
    };
    offer(m_application.GetActions());
    // Reserved actions join the pool only when the accounts offer them, and they pass the same
    // allowed-id filter.
    if (m_accounts.OffersReservedActions())
        offer(m_application.GetReservedActions());
    Fill();
}

int CActionLists::NeededListWidth() const
{
    int content = 0;
    // Both lists are measured so that they can share one width; for example, a widest entry of
    // 180, a frame of 1 and a scroll bar extent of 16 give 180 + 2 + 16 = 198.
    for (const QTreeWidget* list : {m_denyList, m_allowList})
        content = std::max(content, static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(0));
    return content + 2 * m_denyList->frameWidth() +
           m_denyList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_denyList);
}

void CActionLists::Fill()
{
    FillList(*m_allowList, m_allowed);
    FillList(*m_denyList, m_pool);
}

void CActionLists::FillList(QTreeWidget& list, const CDBActionDescrList& actions)
{
    list.clear();
    for (const CDBActionDescr& action : actions) {
        // An action with m_autorized at zero gets no entry but stays in its list, so AllowAll and
        // DenyAll still move it, unseen.
        if (action.m_autorized != 0)
            AddEntry(list, action);
    }
    FitColumns(list);
}

void CActionLists::AddEntry(QTreeWidget& list, const CDBActionDescr& action)
{
    auto* item = new QTreeWidgetItem(&list, {QString::fromStdWString(action.m_text)});
    // The stored id is how MoveSelected finds the action again, because row positions change with
    // sorting.
    item->setData(0, Qt::UserRole, action.m_id);
}

void CActionLists::FitColumns(QTreeWidget& list)
{
    list.resizeColumnToContents(0);
}

void CActionLists::MoveSelected(QTreeWidget& from, CDBActionDescrList& source, QTreeWidget& to,
                                CDBActionDescrList& target)
{
    bool refused = false;
    // selectedItems returns a copy, so deleting items inside the loop does not disturb the
    // iteration.
    for (QTreeWidgetItem* item : from.selectedItems()) {
        const std::int32_t id = item->data(0, Qt::UserRole).toInt();
        // Source is rebuilt without the first action carrying the item's id; for example, with
        // source [A(1), B(2), C(1)] and id 1, A goes to target and source becomes [B, C].
        CDBActionDescrList rest;
        bool moved = false;
        for (const CDBActionDescr& action : source) {
            if (moved || action.m_id != id) {
                rest.AddTail(action);
                continue;
            }
            // A refused factory action stays in source and its entry stays in `from`, only
            // deselected; setting `moved` keeps later actions with the same id in place.
            if (CBuiltInAccounts::IsFactory(action) && !m_accounts.MayChangeFactory()) {
                refused = true;
                rest.AddTail(action);
                item->setSelected(false);
                moved = true;
                continue;
            }
            target.AddTail(action);
            AddEntry(to, action);
            delete item;
            moved = true;
        }
        source = rest;
    }
    FitColumns(from);
    FitColumns(to);
    // The refusal is reported once per call, after all moves, however many entries were refused.
    if (refused)
        RefuseFactory();
}

void CActionLists::Allow()
{
    MoveSelected(*m_denyList, m_pool, *m_allowList, m_allowed);
}

void CActionLists::Deny()
{
    MoveSelected(*m_allowList, m_allowed, *m_denyList, m_pool);
}

void CActionLists::AllowAll()
{
    // Every pool action is appended, hidden ones included, and then Fill redraws both lists.
    for (const CDBActionDescr& action : m_pool)
        m_allowed.AddTail(action);
    m_pool.RemoveAll();
    Fill();
}

void CActionLists::DenyAll()
{
    CDBActionDescrList kept;
    bool refused = false;
    for (const CDBActionDescr& action : m_allowed) {
        // Refused factory actions stay allowed in their order; all other actions go to the pool in
        // order.
        if (CBuiltInAccounts::IsFactory(action) && !m_accounts.MayChangeFactory()) {
            kept.AddTail(action);
            refused = true;
        } else {
            m_pool.AddTail(action);
        }
    }
    m_allowed = kept;
    // The lists are redrawn before the refusal box, so they already show the result while it is
    // up.
    Fill();
    if (refused)
        RefuseFactory();
}

void CActionLists::RefuseFactory()
{
    const CDBUserDescr* user = m_application.GetCurrentUser();
    // Without a current user, the log text gets an empty name.
    const QString name = user ? QString::fromStdWString(user->GetFullName()) : QString();
    ShellLog(ShellLogLevel::Warning, ShellText(IDS_FACTORY_REFUSED_LOG).arg(name));
    ShellMessage(&m_dialog, ShellText(IDS_FACTORY_REFUSED), QMessageBox::Warning);
}

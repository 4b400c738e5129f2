// The built-in accounts' rules: ids, the factory right, and the names that read as a built-in account.
#include "users/CBuiltInAccounts.h"

#include "app/shell/CKelvaroApp.h"
#include "users/CUser.h"
#include "users/CUsergroup.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace {

// Cyrillic and Greek letters drawn like a Latin letter in common fonts, in both cases, and the Latin letter (small)
// they pass for. Sorted by code for the binary search.
constexpr std::pair<char32_t, char32_t> kLookAlikes[] = {
    {U'\u0391', U'a'}, {U'\u0392', U'b'}, {U'\u0395', U'e'}, {U'\u0396', U'z'}, {U'\u0397', U'h'},
    {U'\u0399', U'i'}, {U'\u039A', U'k'}, {U'\u039C', U'm'}, {U'\u039D', U'n'}, {U'\u039F', U'o'},
    {U'\u03A1', U'p'}, {U'\u03A4', U't'}, {U'\u03A5', U'y'}, {U'\u03A7', U'x'}, {U'\u03B1', U'a'},
    {U'\u03B9', U'i'}, {U'\u03BA', U'k'}, {U'\u03BD', U'v'}, {U'\u03BF', U'o'}, {U'\u03C1', U'p'},
    {U'\u03C4', U't'}, {U'\u03C5', U'u'}, {U'\u03C7', U'x'}, {U'\u0405', U's'}, {U'\u0406', U'i'},
    {U'\u0408', U'j'}, {U'\u0410', U'a'}, {U'\u0412', U'b'}, {U'\u0415', U'e'}, {U'\u041A', U'k'},
    {U'\u041C', U'm'}, {U'\u041D', U'h'}, {U'\u041E', U'o'}, {U'\u0420', U'p'}, {U'\u0421', U'c'},
    {U'\u0422', U't'}, {U'\u0423', U'y'}, {U'\u0425', U'x'}, {U'\u0430', U'a'}, {U'\u0433', U'r'},
    {U'\u0435', U'e'}, {U'\u043E', U'o'}, {U'\u043F', U'n'}, {U'\u0440', U'p'}, {U'\u0441', U'c'},
    {U'\u0443', U'y'}, {U'\u0445', U'x'}, {U'\u0455', U's'}, {U'\u0456', U'i'}, {U'\u0458', U'j'},
    {U'\u04AE', U'y'}, {U'\u04AF', U'y'}, {U'\u04BB', U'h'}, {U'\u04C0', U'l'}, {U'\u04CF', U'l'},
    {U'\u0501', U'd'}, {U'\u051B', U'q'}, {U'\u051D', U'w'},
};

// The lower_bound in LatinLookAlike needs this order; an edit that unsorts the table fails to
// compile.
static_assert(std::is_sorted(std::begin(kLookAlikes), std::end(kLookAlikes)));

// The Latin letter `code` passes for, or `code` itself.
char32_t LatinLookAlike(char32_t code)
{
    // lower_bound finds the first entry whose code is not below `code`; a code that falls between
    // two entries lands on the next higher one, whose code differs, so it comes back unchanged.
    const auto found = std::lower_bound(std::begin(kLookAlikes), std::end(kLookAlikes), code,
                                        [](const std::pair<char32_t, char32_t>& entry, char32_t wanted) {
                                            return entry.first < wanted;
                                        });
    return found != std::end(kLookAlikes) && found->first == code ? found->second : code;
}

}  // namespace

CBuiltInAccounts::CBuiltInAccounts(std::int32_t rootId, std::int32_t supportId, std::int32_t loggedInId)
    : m_rootId(rootId), m_supportId(supportId), m_loggedInId(loggedInId)
{
}

CBuiltInAccounts CBuiltInAccounts::FromApplication(const CKelvaroApp& application)
{
    const CDBUserDescr* user = application.GetCurrentUser();
    // With no current user, the logged-in id is 0.
    return CBuiltInAccounts(application.GetRootUserId(), application.GetSupportUserId(), user ? user->m_id : 0);
}

bool CBuiltInAccounts::IsReservedNameFor(const std::wstring& fullName, std::int32_t userId) const
{
    // A built-in id may carry a reserved name; any other id with a name that reads as one is
    // caught.
    return !IsBuiltIn(userId) && IsReservedName(fullName);
}

bool CBuiltInAccounts::IsReservedName(const std::wstring& name)
{
    // Format and control characters are dropped, so an invisible character cannot split a reserved
    // name; every kept character is mapped to its Latin look-alike.
    std::u32string kept;
    for (const char32_t code : QString::fromStdWString(name).toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category != QChar::Other_Format && category != QChar::Other_Control)
            kept.push_back(LatinLookAlike(code));
    }
    const QString visible =
        QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size())).trimmed().toCaseFolded();
    return visible == QString::fromWCharArray(CKelvaroApp::kRootUser)
        || visible == QString::fromWCharArray(CKelvaroApp::kSupportUser);
}

bool CBuiltInAccounts::IsFactory(const CDBActionDescr& action)
{
    // The factory right is recognised by the action's name, not by its id.
    return action.m_name == ActionKey::kFactory;
}

bool CBuiltInAccounts::HoldsFactory(const CUser& user)
{
    // True when the user's own allowed actions, or those of any of its groups, hold the factory
    // right; each group pointer is dereferenced, so none may be null.
    const auto holds = [](const CDBActionDescrList& actions) {
        return std::any_of(actions.begin(), actions.end(), &CBuiltInAccounts::IsFactory);
    };
    return holds(user.m_allowedActions)
        || std::any_of(user.GetGroups().begin(), user.GetGroups().end(),
                       [&holds](const CUsergroup* group) { return holds(group->m_allowedActions); });
}

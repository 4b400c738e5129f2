// Refusing a factory-right change: a warning in the program log and a box.
#include "users/FactoryRefusal.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t IDS_FACTORY_REFUSED = 46762;
constexpr std::uint32_t IDS_LOG_FACTORY_REFUSED = 46789;

}

// The warning is logged first, with the logged-in user's full name (empty when no one is logged
// in) and `what`. The modal refusal box follows.
void ShowFactoryRefusal(const CKelvaroApp& application, QWidget* parent, const QString& what)
{
    const CDBUserDescr* user = application.GetCurrentUser();
    const std::wstring name = user ? user->GetFullName() : std::wstring();
    ShellLog(ShellLogLevel::Warning,
             QString::fromStdWString(FormatResourceString(IDS_LOG_FACTORY_REFUSED, name, what.toStdWString())));
    ShellMessage(parent, ShellText(IDS_FACTORY_REFUSED), QMessageBox::Warning);
}

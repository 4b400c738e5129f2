// A password's code: the MD5 hex digest of its code page 1251 bytes; a box when the page cannot hold it.
#include "users/PasswordCode.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/MD5Tool.h"

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_PASSWORD_NOT_CODED = 40550;

}

bool MakePasswordCode(const QString& password, std::wstring& code)
{
    std::string bytes;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(password.toStdWString(), bytes))
        return false;
    const std::string digest = MD5Tool::Create()->GetHexDigest(bytes);
    code.assign(digest.begin(), digest.end());
    return true;
}

bool MakePasswordCodeOrTell(QWidget* parent, const QString& password, std::wstring& code)
{
    if (MakePasswordCode(password, code))
        return true;
    ShellMessage(parent, ShellText(IDS_PASSWORD_NOT_CODED), QMessageBox::Critical);
    return false;
}

// Refusing a typed name that code page 1251 cannot hold, with a box and the focus back on the edit.
#include "users/NameChecks.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "foundation/CharacterSetConvertTool.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t IDS_NAME_NOT_HELD = 46770;

}

bool RefuseUnholdableName(QWidget* parent, QLineEdit* edit)
{
    std::string bytes;
    if (CharacterSetConvertTool().UnicodeToMultiByte(edit->text().toStdWString(), bytes))
        return true;
    ShellMessage(parent, ShellText(IDS_NAME_NOT_HELD).arg(edit->text()), QMessageBox::Critical);
    edit->setFocus();
    return false;
}

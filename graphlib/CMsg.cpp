#include "graphlib/CMsg.h"

#include "graphlib/CGraphModuleState.h"

#include "foundation/CStringTable.h"

CMsg::CMsg(std::uint32_t id)
{
    const auto table = CGraphModuleState::Instance().Table();
    const std::wstring* text = table->Find(id);
    if (text == nullptr || text->empty())
        QString::operator=(QStringLiteral("???"));
    else
        QString::operator=(QString::fromStdWString(*text));
}

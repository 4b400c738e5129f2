// A string id looked up in the graph library's tables; "???" when neither has it.
#include "graphlib/CMsg.h"

#include "graphlib/CGraphModuleState.h"

#include "foundation/CStringTable.h"

CMsg::CMsg(std::uint32_t id)
{
    std::shared_ptr<const CStringTable> table;
    const std::wstring* text = CGraphModuleState::Instance().Find(id, table);
    if (text == nullptr)
        QString::operator=(QStringLiteral("???"));
    else
        QString::operator=(QString::fromStdWString(*text));
}

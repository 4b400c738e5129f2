// Drop-list cell type.
#include "grid/CDGDropListType.h"

CDGDropListType::CDGDropListType()
{
    m_canOverflow = 0;
}

QString CDGDropListType::GetTypeName() const
{
    return QStringLiteral("DropList");
}

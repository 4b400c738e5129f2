// Check-box cell type.
#include "grid/CDGCheckBoxType.h"

CDGCheckBoxType::CDGCheckBoxType()
{
    m_textEditable = 0;
    m_canOverflow = 0;
}

QString CDGCheckBoxType::GetTypeName() const
{
    return QStringLiteral("CheckBox");
}

// A date-time field of a settings image that packs back to its own bytes while nobody changes it.
#include "devices/CWireDateTime.h"

CTime CWireDateTime::Decode(const DevDateTime& wire)
{
    m_wire = wire;
    m_decoded = DevDateTimeToLocalTime(wire);
    return m_decoded;
}

DevDateTime CWireDateTime::Encode(CTime value) const
{
    return value == m_decoded ? m_wire : LocalTimeToDevDateTime(value);
}

// A date-time field of a settings image that packs back to its own bytes while nobody changes it.
#pragma once

#include "comm/DevDateTime.h"
#include "foundation/CTime.h"

// Remembers the device date-time a field was decoded from next to the time it decoded to. The program's clock
// drops a trailing half-second and turns an unset or out-of-range date into 0, so encoding the decoded time
// again would change the logger's bytes; Encode gives the remembered bytes back as long as the field still
// holds the decoded time. A plain value, copied with the record that holds it.
class CWireDateTime
{
public:
    // Remembers `wire` and answers its time (DevDateTimeToLocalTime).
    CTime Decode(const DevDateTime& wire);

    // The remembered bytes when `value` is the decoded time, else LocalTimeToDevDateTime(value). A field never
    // decoded encodes 0 as the all-zero date-time.
    DevDateTime Encode(CTime value) const;

private:
    DevDateTime m_wire{};
    CTime m_decoded = 0;
};

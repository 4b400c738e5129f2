// The application services' own form of a moment, for a device domain without a user interface.
#include "devices/CApplicationServices.h"

#include "devices/LocalTimeText_p.h"

std::wstring CApplicationServices::FormatDisplayDateTime(CTime time)
{
    return local_time_text::FormatLocalTime(time);
}

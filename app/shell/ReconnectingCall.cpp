// A failed database call reported, and made again once the reporter has reconnected.
#include "app/shell/ReconnectingCall.h"

#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"

bool CallReconnecting(CApplicationServices& application, const std::function<bool()>& call)
{
    if (call())
        return true;
    application.ReportDatabaseError(true);
    if (!application.GetDatabase()->GetConnection().IsConnected(false))
        return false;
    if (call())
        return true;
    application.ReportDatabaseError(true);
    return false;
}

// A database call made once more on the connection that the database-error reporter has made anew.
#pragma once

#include <functional>

class CApplicationServices;

// Runs `call`. When it fails, the application's database-error reporter runs (it logs the failure and reconnects)
// and, when the database answers again, `call` runs once more; a second failure is reported as well. So a call that
// met a connection lost meanwhile is answered on the new one. Whether a run of `call` succeeded. The thread that
// owns the application's database connection.
bool CallReconnecting(CApplicationServices& application, const std::function<bool()>& call);

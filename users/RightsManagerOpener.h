// The opener of the rights manager, installed by RegisterUserOpeners.
#pragma once

#include "app/shell/CDialogOpeners.h"

// Runs the rights manager modally over `request.parent`; Rejected without the application object.
int OpenRightsManager(const DialogRequest& request);

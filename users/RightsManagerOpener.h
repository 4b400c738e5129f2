// The opener of the rights manager, installed by RegisterUserOpeners.
#pragma once

#include "app/CDialogOpeners.h"

// Runs the rights manager modally over `request.parent`; Rejected without the application object.
int OpenRightsManager(const DialogRequest& request);

// The list of the machine's serial ports.
#pragma once

#include <string>
#include <vector>

// Empties `ports`, then lists the device paths of the serial devices the system knows (ttyS with a
// UART behind it, ttyUSB*, ttyACM*, from sysfs) followed by the extra paths of "settings.ini",
// section "Ports", key "extra" (separated by ';'; a name without '/' lies under "/dev/"). Each path is
// listed once, in that order. A system port is listed when it opens as a terminal or when a device is there that
// this user may not open or another program holds; an extra path always, since the user named it: the search names
// every port it cannot use (missing, no terminal, not this user's, in use) with its reason instead of passing over
// it in silence.
void EnumComPorts(std::vector<std::wstring>& ports);

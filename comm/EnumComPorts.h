// The list of the machine's serial ports.
#pragma once

#include <string>
#include <vector>

// Empties `ports`, then lists the device paths of the serial devices the system knows (ttyS with a
// UART behind it, ttyUSB*, ttyACM*, from sysfs) followed by the extra paths of "settings.ini",
// section "Ports", key "extra" (separated by ';'; a name without '/' lies under "/dev/"). Only devices
// that open as a terminal are listed, each once, in that order.
void EnumComPorts(std::vector<std::wstring>& ports);

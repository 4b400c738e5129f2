// The device domain's logic editor as the shell provides it: the logical-parameter dialog through its opener.
#pragma once

#include "devices/CLogicEditor.h"

// Opens ShellDialog::DeviceLogic on the device, parented to the active window; with no opener installed nothing
// opens (the opener's WARNING line says so). User-interface thread only.
class CQtLogicEditor : public CLogicEditor
{
public:
    void EditDeviceLogic(CDevice& device) override;
};

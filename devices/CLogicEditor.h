// The modal editor of one logger's logical parameters, as the device domain opens it.
#pragma once

class CDevice;

// Implemented by the application shell with the logical-parameter dialog; user-interface thread only.
class CLogicEditor
{
public:
    virtual ~CLogicEditor() = default;

    // Shows the editor for the device and returns when the user closes it. The dialog reads, edits and
    // saves the device's DEVICELOGIC rows itself.
    virtual void EditDeviceLogic(CDevice& device) = 0;
};

// The logical-parameter editor, recording the devices it was opened for.
#pragma once

#include "devices/CLogicEditor.h"

#include <functional>
#include <vector>

// User-interface thread only, like the dialog it stands for.
class CFakeLogicEditor : public CLogicEditor
{
public:
    // Runs the test's stand-in for the user's edits, when one is set.
    void EditDeviceLogic(CDevice& device) override;

    void SetEdit(std::function<void(CDevice&)> edit) { m_edit = std::move(edit); }
    const std::vector<CDevice*>& EditedDevices() const { return m_edited; }

private:
    std::vector<CDevice*> m_edited;
    std::function<void(CDevice&)> m_edit;
};

/*
 * Records each device it is opened for, then runs the test's edit, if one is set.
 */
#include "testing/uifakes/CFakeLogicEditor.h"

void CFakeLogicEditor::EditDeviceLogic(CDevice& device)
{
    m_edited.push_back(&device);
    if (m_edit)
        m_edit(device);
}

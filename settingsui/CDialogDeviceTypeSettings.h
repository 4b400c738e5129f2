// The assignment of a device type's variables to the label, the clock, the time zone and daylight saving.
#pragma once

#include "database/CDBDevVarDescr.h"
#include "devices/CDeviceType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QShowEvent;

// Dialog 360 on a copy of the caller's type, which must hold its extended information. The caller adds the
// type's variables before it runs the dialog; on OK it takes Type()'s information. A variable chosen for a role
// that does not meet the role's requirement is refused with a box, and the role stays unassigned. Every change
// marks the information changed. User-interface thread only.
class CDialogDeviceTypeSettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 360;
    static constexpr int kLabel = 1079;
    static constexpr int kDateTime = 1081;
    static constexpr int kTimeZone = 1082;
    static constexpr int kDaylightSaving = 1083;
    static constexpr int kNo6ByteTime = 1084;
    static constexpr int kNoTimeZone = 1085;

    enum Role { kRoleLabel, kRoleDateTime, kRoleTimeZone, kRoleDaylightSaving, kRoleCount };

    // A drop-down that is refilled each time it opens.
    class CChoiceBox : public QComboBox
    {
    public:
        std::function<void()> m_beforePopup;
        void showPopup() override;
    };

    explicit CDialogDeviceTypeSettings(const CDeviceType& type, QWidget* parent = nullptr);

    // One of the type's variables, before the dialog is shown.
    void AddVariable(const CDBDevVarDescr& variable);
    const CDeviceType& Type() const { return m_type; }
    CChoiceBox& Choice(Role role) { return m_choices[role]; }

    // Fills the role's drop-down: "Not specified", the free variables, the role's own variable (selected).
    void FillVariableChoice(Role role);
    // The variable of that id (0: none) for the role.
    void OnVariableChosen(Role role, std::int32_t variableId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Moves the role variables out of the free list, fills the drop-downs and sets the check boxes.
    void Prepare();
    std::int32_t& RoleId(Role role);
    // The requirement's refusal text; empty when the variable meets it.
    std::wstring CheckRequirement(Role role, const CDBDevVarDescr& variable) const;
    void OnFlagToggled(bool ticked, std::int32_t& flag);
    void EnableChoices();

    CDeviceType m_type;
    CDeviceTypeInfo& m_info;
    std::vector<CDBDevVarDescr> m_free;
    std::array<CDBDevVarDescr, kRoleCount> m_slots;
    std::array<CChoiceBox, kRoleCount> m_choices;
    QCheckBox m_no6ByteTime;
    QCheckBox m_noTimeZone;
    bool m_prepared = false;
};

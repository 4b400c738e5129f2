// The variable-role dialog: each role's choice of free variables, the size and type a role needs, the two flags.
#include "settingsui/CDialogDeviceTypeSettings.h"

#include "app/shell/CShellHooks.h"
#include "comm/VariableTypeSize.h"
#include "settingsui/CatalogueDialogs_p.h"
#include "settingsui/SettingsText_p.h"

#include <QFormLayout>
#include <QListView>
#include <QStandardItemModel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace catalogue;

namespace {

constexpr std::uint32_t IDS_NOT_SPECIFIED = 40630;
// A label variable must occupy exactly this many bytes: element count times element size.
constexpr std::uint32_t kLabelBytes = 20;
constexpr std::int32_t kDateTimeType = 8;
// The refusal names the type from the program's fixed table of type names, which is not translated.
constexpr wchar_t kDateTimeTypeName[] = L"Дата и время";

// Pairs a role's control number, used as the drop-down's object name, with its caption string.
struct RoleDescr {
    int number;
    std::uint32_t caption;
};
// Entries are indexed by Role, so their order must follow the enum: label, date-time, time zone,
// daylight saving.
constexpr std::array<RoleDescr, CDialogDeviceTypeSettings::kRoleCount> kRoles{{
    {CDialogDeviceTypeSettings::kLabel, 48302},
    {CDialogDeviceTypeSettings::kDateTime, 48303},
    {CDialogDeviceTypeSettings::kTimeZone, 48304},
    {CDialogDeviceTypeSettings::kDaylightSaving, 48305},
}};

// The information to edit; a type without any gets a default one, so the dialog never works on nothing.
CDeviceTypeInfo& InfoOf(CDeviceType& type)
{
    CDeviceTypeInfo* info = type.GetTypeInfo();
    return info != nullptr ? *info : *type.ResetTypeInfo();
}

}

// m_info binds to the information inside the member copy m_type, not inside the caller's type;
// m_type is declared before m_info, so it is built first. All edits therefore land in the copy
// that Type() returns.
CDialogDeviceTypeSettings::CDialogDeviceTypeSettings(const CDeviceType& type, QWidget* parent)
    : QDialog(parent), m_type(type), m_info(InfoOf(m_type))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Q(TypeText(40631, m_type)));
    auto* form = new QFormLayout;
    for (int role = 0; role < kRoleCount; ++role) {
        CChoiceBox& choice = m_choices[role];
        choice.setObjectName(QString::number(kRoles[role].number));
        // The drop-down is kept wide enough for 30 characters even while it is empty.
        choice.setMinimumContentsLength(30);
        // Thousands of variables: rows of one height, laid out without measuring each.
        if (auto* list = qobject_cast<QListView*>(choice.view()))
            list->setUniformItemSizes(true);
        form->addRow(Q(LoadResourceString(kRoles[role].caption)), &choice);
        // The list is rebuilt just before it opens, so variables released or taken by other roles
        // since the last fill are shown correctly.
        choice.m_beforePopup = [this, role] { FillVariableChoice(static_cast<Role>(role)); };
        // activated fires only on the user's choice, not on setCurrentIndex. itemData with its
        // default role reads the id stored under Qt::UserRole in FillVariableChoice.
        connect(&choice, &QComboBox::activated, this, [this, role](int index) {
            OnVariableChosen(static_cast<Role>(role), m_choices[role].itemData(index).toInt());
        });
    }
    m_no6ByteTime.setObjectName(QString::number(kNo6ByteTime));
    m_no6ByteTime.setText(Q(LoadResourceString(48306)));
    m_noTimeZone.setObjectName(QString::number(kNoTimeZone));
    m_noTimeZone.setText(Q(LoadResourceString(48307)));
    // The boxes are phrased negatively: ticked means "not supported", so OnFlagToggled stores the
    // inverse.
    connect(&m_no6ByteTime, &QCheckBox::toggled, this,
            [this](bool ticked) { OnFlagToggled(ticked, m_info.m_dateTime6ByteSupported); });
    connect(&m_noTimeZone, &QCheckBox::toggled, this,
            [this](bool ticked) { OnFlagToggled(ticked, m_info.m_timeZoneSupported); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(&m_no6ByteTime);
    layout->addWidget(&m_noTimeZone);
    layout->addStretch(1);
    layout->addWidget(settingsui::MakeOkCancel(this));
}

void CDialogDeviceTypeSettings::CChoiceBox::showPopup()
{
    // The refill runs before the base class opens the popup, so the popup shows the new model.
    if (m_beforePopup)
        m_beforePopup();
    QComboBox::showPopup();
}

// Variables must be added before the first show, because Prepare sorts them into roles only once.
void CDialogDeviceTypeSettings::AddVariable(const CDBDevVarDescr& variable)
{
    m_free.push_back(variable);
}

void CDialogDeviceTypeSettings::showEvent(QShowEvent* event)
{
    // Preparation runs on the first show only; a later show keeps the free list and the slots as
    // the user left them.
    if (!m_prepared)
        Prepare();
    QDialog::showEvent(event);
}

void CDialogDeviceTypeSettings::Prepare()
{
    m_prepared = true;
    for (int role = 0; role < kRoleCount; ++role) {
        const std::int32_t id = RoleId(static_cast<Role>(role));
        const auto found = std::find_if(m_free.begin(), m_free.end(),
                                        [id](const CDBDevVarDescr& variable) { return variable.m_id == id; });
        // A role whose stored id matches no added variable keeps that id in the information, while
        // its drop-down shows only "Not specified".
        if (id != 0 && found != m_free.end()) {
            m_slots[role] = *found;
            m_free.erase(found);
        }
    }
    for (int role = 0; role < kRoleCount; ++role)
        FillVariableChoice(static_cast<Role>(role));
    // Signals are blocked so setting the boxes from the information neither calls OnFlagToggled
    // nor marks the information changed.
    const QSignalBlocker block6(m_no6ByteTime);
    const QSignalBlocker blockZone(m_noTimeZone);
    m_no6ByteTime.setChecked(m_info.m_dateTime6ByteSupported == 0);
    m_noTimeZone.setChecked(m_info.m_timeZoneSupported == 0);
    EnableChoices();
}

std::int32_t& CDialogDeviceTypeSettings::RoleId(Role role)
{
    switch (role) {
    case kRoleLabel: return m_info.m_labelVariableId;
    case kRoleDateTime: return m_info.m_dateTimeVariableId;
    case kRoleTimeZone: return m_info.m_timeZoneVariableId;
    // The default case covers kRoleDaylightSaving.
    default: return m_info.m_dstVariableId;
    }
}

void CDialogDeviceTypeSettings::FillVariableChoice(Role role)
{
    QComboBox& choice = m_choices[role];
    // Signals stay blocked while the model is replaced and the index set, so no activated or
    // change handler sees the rebuild.
    const QSignalBlocker block(choice);
    const auto item = [](const QString& text, std::int32_t id) {
        auto* entry = new QStandardItem(text);
        entry->setData(id, Qt::UserRole);
        return entry;
    };
    // The whole list goes into the model in one insertion; item by item a long list opens slowly.
    QList<QStandardItem*> items;
    // The two extra slots are for "Not specified" and the role's own variable.
    items.reserve(static_cast<qsizetype>(m_free.size()) + 2);
    // "Not specified" is always the first item, with id 0, which OnVariableChosen treats as "no
    // variable".
    items.push_back(item(Q(LoadResourceString(IDS_NOT_SPECIFIED)), 0));
    for (const CDBDevVarDescr& variable : m_free)
        items.push_back(item(Q(variable.m_showText), variable.m_id));
    const CDBDevVarDescr& own = m_slots[role];
    if (own.m_id != 0)
        items.push_back(item(Q(own.m_showText), own.m_id));
    auto* model = qobject_cast<QStandardItemModel*>(choice.model());
    // Clearing deletes the old items; appendColumn then adds the whole list as one column.
    model->clear();
    model->appendColumn(items);
    // The role's own variable is the last item. For example, 3 free variables plus "Not specified"
    // and the own variable make 5 items, so index 4 is selected; with no own variable, index 0 is
    // selected.
    choice.setCurrentIndex(own.m_id != 0 ? static_cast<int>(items.size()) - 1 : 0);
}

std::wstring CDialogDeviceTypeSettings::CheckRequirement(Role role, const CDBDevVarDescr& variable) const
{
    const std::wstring& name = variable.m_showText;
    switch (role) {
    case kRoleLabel: {
        // The product is computed in 64 bits. For example, 10 elements of a 2-byte type make 20
        // bytes and pass; 20 one-byte elements also pass.
        const std::int64_t bytes = static_cast<std::int64_t>(variable.m_varSize) *
                                   GetVariableTypeSize(static_cast<std::uint8_t>(variable.m_varType));
        return bytes == kLabelBytes ? std::wstring() : FormatResourceString(40632, name, kLabelBytes);
    }
    case kRoleDateTime:
        // For the date-time role the type is checked before the size, so a variable of the wrong
        // type gets only the type refusal. The size must be exactly one element.
        if (variable.m_varType != kDateTimeType)
            return FormatResourceString(40633, name, kDateTimeType, std::wstring(kDateTimeTypeName));
        return variable.m_varSize == 1 ? std::wstring() : FormatResourceString(40634, name);
    case kRoleTimeZone:
        return variable.m_varSize == 1 ? std::wstring() : FormatResourceString(40635, name);
    default:
        return variable.m_varSize == 1 ? std::wstring() : FormatResourceString(40636, name);
    }
}

void CDialogDeviceTypeSettings::OnVariableChosen(Role role, std::int32_t variableId)
{
    CDBDevVarDescr& slot = m_slots[role];
    // Choosing the variable already in the slot changes nothing and skips the refill.
    if (variableId == slot.m_id)
        return;
    // The previous variable goes back to the free list first, so choosing another one, or "Not
    // specified" (id 0), releases it for the other roles.
    if (slot.m_id != 0) {
        m_free.push_back(slot);
        slot = CDBDevVarDescr();
    }
    const auto found = std::find_if(m_free.begin(), m_free.end(),
                                    [variableId](const CDBDevVarDescr& variable) { return variable.m_id == variableId; });
    // An id of 0, or one not in the free list, leaves the slot empty.
    if (variableId != 0 && found != m_free.end()) {
        slot = *found;
        m_free.erase(found);
        const std::wstring refusal = CheckRequirement(role, slot);
        // A refused variable goes back to the free list and the slot is emptied, so the role ends
        // up unassigned even if it held a valid variable before.
        if (!refusal.empty()) {
            ShellMessage(this, Q(refusal), QMessageBox::Critical);
            m_free.push_back(slot);
            slot = CDBDevVarDescr();
        }
    }
    // The refill shows the outcome, which is "Not specified" after a refusal.
    FillVariableChoice(role);
    std::int32_t& id = RoleId(role);
    // The information is marked changed only when the stored id really differs. For example, a
    // refused choice on a role that was already 0 marks nothing.
    if (id != slot.m_id) {
        id = slot.m_id;
        m_info.m_modified = 1;
    }
}

void CDialogDeviceTypeSettings::OnFlagToggled(bool ticked, std::int32_t& flag)
{
    // Ticked means the feature is unsupported, so ticked stores 0 and unticked stores 1.
    const std::int32_t value = ticked ? 0 : 1;
    if (flag != value) {
        flag = value;
        m_info.m_modified = 1;
    }
    // The drop-downs are re-enabled or disabled even when the flag did not change.
    EnableChoices();
}

void CDialogDeviceTypeSettings::EnableChoices()
{
    // The date-time drop-down needs 6-byte time support; the time-zone and daylight-saving
    // drop-downs both depend on the single time-zone flag.
    m_choices[kRoleDateTime].setEnabled(m_info.m_dateTime6ByteSupported != 0);
    m_choices[kRoleTimeZone].setEnabled(m_info.m_timeZoneSupported != 0);
    m_choices[kRoleDaylightSaving].setEnabled(m_info.m_timeZoneSupported != 0);
}

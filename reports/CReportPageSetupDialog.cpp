// The page set-up dialog's margin boxes and orientation buttons, the page parameters they give, checked on OK.
#include "reports/CReportPageSetupDialog.h"

#include "app/shell/CShellHooks.h"
#include "foundation/ResourceStrings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Margins below this many millimetres cannot be entered.
constexpr int kMinimumMarginMm = 5;

QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

}

CReportPageSetupDialog::CReportPageSetupDialog(const CPageParameters& parameters, Check check, QWidget* parent)
    : QDialog(parent), m_parameters(parameters), m_check(std::move(check)),
      m_buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
{
    setObjectName(QStringLiteral("57605"));
    setWindowTitle(Text(40120));
    // Paper sizes are in tenths of a millimetre and the boxes in whole millimetres, so the longer
    // side / 10 caps every margin. The max with the minimum keeps the range valid for paper
    // shorter than 5 mm.
    const int largest = std::max(parameters.m_paperWidth, parameters.m_paperHeight) / 10;
    const std::pair<QSpinBox*, int> margins[] = {{&m_top, parameters.m_topMargin},
                                                 {&m_bottom, parameters.m_bottomMargin},
                                                 {&m_left, parameters.m_leftMargin},
                                                 {&m_right, parameters.m_rightMargin}};
    for (const auto& [box, margin] : margins) {
        box->setRange(kMinimumMarginMm, std::max(kMinimumMarginMm, largest));
        // The range is set first so that setValue clamps. A stored 127 shows as 12 mm and a stored
        // 30 as 5 mm, and OK writes them back as 120 and 50.
        box->setValue(margin / 10);
    }
    auto* marginGroup = new QGroupBox(Text(40121), this);
    auto* form = new QFormLayout(marginGroup);
    form->addRow(Text(40122), &m_top);
    form->addRow(Text(40123), &m_bottom);
    form->addRow(Text(40124), &m_left);
    form->addRow(Text(40125), &m_right);

    // Landscape starts checked only when the paper is wider than it is tall, so square paper
    // starts as portrait.
    auto* orientationGroup = new QGroupBox(Text(40126), this);
    auto* orientation = new QHBoxLayout(orientationGroup);
    m_portrait.setText(Text(40127));
    m_landscape.setText(Text(40128));
    orientation->addWidget(&m_portrait);
    orientation->addWidget(&m_landscape);
    (parameters.m_paperWidth > parameters.m_paperHeight ? m_landscape : m_portrait).setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(marginGroup);
    layout->addWidget(orientationGroup);
    layout->addWidget(&m_buttons);
    connect(&m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CPageParameters CReportPageSetupDialog::Parameters() const
{
    CPageParameters parameters = m_parameters;
    // The orientation is rebuilt from the long and short sides rather than by swapping, so 2100 x
    // 2970 with landscape checked always gives 2970 x 2100.
    const int longSide = std::max(parameters.m_paperWidth, parameters.m_paperHeight);
    const int shortSide = std::min(parameters.m_paperWidth, parameters.m_paperHeight);
    parameters.m_paperWidth = m_landscape.isChecked() ? longSide : shortSide;
    parameters.m_paperHeight = m_landscape.isChecked() ? shortSide : longSide;
    // Margins go back in tenths of a millimetre, so any tenths the stored margins had are lost.
    parameters.m_topMargin = m_top.value() * 10;
    parameters.m_bottomMargin = m_bottom.value() * 10;
    parameters.m_leftMargin = m_left.value() * 10;
    parameters.m_rightMargin = m_right.value() * 10;
    return parameters;
}

void CReportPageSetupDialog::accept()
{
    // Without a check every result is accepted. With one, a non-empty reason shows as a warning
    // and the early return keeps the dialog open.
    const std::wstring refusal = m_check ? m_check(Parameters()) : std::wstring();
    if (!refusal.empty()) {
        ShellMessage(this, QString::fromStdWString(refusal), QMessageBox::Warning);
        return;
    }
    QDialog::accept();
}

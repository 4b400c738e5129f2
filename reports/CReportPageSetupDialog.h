// CReportPageSetupDialog: the margins and orientation of a report's A4 paper.
#pragma once

#include "reports/CPageParameters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <string>

// Edits a copy of the page parameters: four margins in whole millimetres (at least 5) and the orientation, which
// swaps the paper's width and height. OK asks `check` about the result; a refusal (its text not empty) is shown in
// a box and the dialog stays open. Built in code; its number (objectName) is 57605. User-interface thread only.
class CReportPageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    // The reason the parameters cannot be used, empty when they can.
    using Check = std::function<std::wstring(const CPageParameters&)>;

    CReportPageSetupDialog(const CPageParameters& parameters, Check check, QWidget* parent = nullptr);

    // The parameters as the dialog shows them.
    CPageParameters Parameters() const;

    QSpinBox& TopMargin() { return m_top; }
    QSpinBox& BottomMargin() { return m_bottom; }
    QSpinBox& LeftMargin() { return m_left; }
    QSpinBox& RightMargin() { return m_right; }
    QRadioButton& Portrait() { return m_portrait; }
    QRadioButton& Landscape() { return m_landscape; }
    QDialogButtonBox& Buttons() { return m_buttons; }

    void accept() override;

private:
    CPageParameters m_parameters;
    Check m_check;
    QSpinBox m_top;
    QSpinBox m_bottom;
    QSpinBox m_left;
    QSpinBox m_right;
    QRadioButton m_portrait;
    QRadioButton m_landscape;
    QDialogButtonBox m_buttons;
};

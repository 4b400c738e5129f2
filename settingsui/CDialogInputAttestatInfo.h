// The dialog that asks for the number and the validity date of a logger's metrological certificate.
#pragma once

#include "foundation/CTime.h"

#include <QDialog>
#include <QString>

class QDateEdit;
class QLineEdit;

// Dialog 382. After OK the number and the date are the dialog's results. User-interface thread only.
class CDialogInputAttestatInfo : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 382;
    static constexpr int kDateEdit = 1220;
    static constexpr int kNumberEdit = 1221;

    // A maximum length of 0 puts no limit on the number. The date keeps the time of day of `validUntil`.
    CDialogInputAttestatInfo(const QString& number, int maxLength, CTime validUntil, QWidget* parent = nullptr);

    const QString& GetNumber() const { return m_number; }
    CTime GetValidUntil() const { return m_validUntil; }

    // A number longer than the maximum: 40610, the focus back to the number, and the dialog stays open.
    void accept() override;

private:
    QString m_number;
    int m_maxLength = 0;
    CTime m_validUntil = 0;
    QLineEdit* m_numberEdit = nullptr;
    QDateEdit* m_dateEdit = nullptr;
};

// The reason that the box of a failed database call gives when the database does not answer.
#include "app/shell/DatabaseFailureBox.h"

#include "devices/CApplicationServices.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"

QString DatabaseFailureBox(const std::wstring& text)
{
    return QString::fromStdWString(WithDatabaseAnswer(text, CUserInterface::Application().GetDatabase()));
}

QString DatabaseFailureBox(const QString& text)
{
    return DatabaseFailureBox(text.toStdWString());
}

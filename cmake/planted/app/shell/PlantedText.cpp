// Planted faults for the string-id check: ids the built-in table lacks.
#include "app/shell/ShellText.h"

constexpr std::uint32_t IDS_PLANTED = 46998;

QString PlantedText()
{
    return ShellText(57344) + ShellText(46999);
}

#include "reports/RegisterReportOpeners.h"

void RegisterReportOpeners()
{
    // The report view installs its maker here as it is added to this folder; until then the shell's maker warns.
}

// Installs the shell's maker of the report view.
#pragma once

// User-interface thread, at start-up.
void RegisterReportOpeners();

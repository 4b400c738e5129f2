// Installs the shell's maker of the document's report and of the report view.
#pragma once

#include <memory>

class CReport;

// The document's new report: "Default report" with its header items, Table, Graph and Event Log on and the data
// sections built.
std::unique_ptr<CReport> MakeDefaultReport();

// User-interface thread, at start-up.
void RegisterReportOpeners();

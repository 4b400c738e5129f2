// Installs the shell's openers of the logger settings dialogs.
#pragma once

#include <functional>
#include <memory>

struct MsgParamLoadArchData;

// User-interface thread, at start-up.
void RegisterSettingsOpeners();

// Where the download opener hands a downloaded period: the main frame's period load when empty (the default),
// a test's recorder otherwise. The call is posted, so it runs once the dialog and its last box have closed.
using DownloadPeriodReceiver = std::function<void(std::unique_ptr<MsgParamLoadArchData> period)>;
void SetDownloadPeriodReceiver(DownloadPeriodReceiver receiver);

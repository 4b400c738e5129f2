// The label change both Logging pages run on a connected logger.
#pragma once

class CDetectedDevice;
class QWidget;

namespace settingsui {

// Asks for a new label until it is acceptable or the dialog is cancelled: an empty label must be confirmed, a
// label longer than 20 characters is refused and asked again, an unchanged one ends the loop. The label is written
// to the logger at once (a failed write, which the service has reported, asks again), then the logger is
// synchronised with the database, a failure reported in a box. True when the logger's label was changed.
bool ChangeLoggerLabel(QWidget* parent, CDetectedDevice& device);

}  // namespace settingsui

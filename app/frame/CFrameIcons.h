// The main frame's pictures: status icons, toolbar buttons and pane icons, 16 x 16 PNG images with alpha built
// into the program.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class FrameStatusIcon { Disconnected, Connected, NoLogger, OneLogger, SeveralLoggers };

// Icons of the status bar's database and logger panes, 16 x 16.
QPixmap FrameStatusPixmap(FrameStatusIcon icon);

// The picture of a toolbar command, a pane or a pane's tree image (its number); an empty icon for any other number.
QIcon FrameCommandIcon(int number);

/*
 * Gives the placeholder window the application-title resource string as its title and a 1024 by
 * 700 starting size.
 */
#include "app/CPlaceholderMainWindow.h"

#include "app/ShellText.h"

namespace {

constexpr std::uint32_t IDS_APPLICATION_TITLE = 57344;

}

CPlaceholderMainWindow::CPlaceholderMainWindow()
{
    setWindowTitle(ShellText(IDS_APPLICATION_TITLE));
    resize(1024, 700);
}

// A planted fault for the layering check: the shell including the main frame above it.
#include "app/frame/CMainFrame.h"

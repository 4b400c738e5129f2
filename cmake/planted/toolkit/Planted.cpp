// A planted fault for the layering check: the toolkit including the shell above it.
#include "app/shell/CShellHooks.h"

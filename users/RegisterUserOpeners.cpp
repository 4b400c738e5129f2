#include "users/RegisterUserOpeners.h"

void RegisterUserOpeners()
{
    // Each dialog installs its opener here as it is added to this folder; until then the shell's opener warns.
}

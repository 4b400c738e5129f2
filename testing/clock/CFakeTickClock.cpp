// A tick clock for tests (all of it inline in the header).
#include "testing/clock/CFakeTickClock.h"

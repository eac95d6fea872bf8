// Filled in by its unit.
#include "control/controller_events.h"

// Filled in by its unit.
#include "control/controller_indicators.h"

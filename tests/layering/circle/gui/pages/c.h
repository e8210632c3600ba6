// Half of a circle in a layer whose circles are not yet enforced.
#pragma once
#include "gui/pages/d.h"

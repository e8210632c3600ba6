// A lower sub-layer that includes a higher one, which the check refuses.
#pragma once
#include "engine/session/high.h"

// Half of a circle: a.h and b.h include each other.
#pragma once
#include "engine/b.h"

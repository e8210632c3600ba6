// The other half.
#pragma once
#include "gui/pages/c.h"

// The higher sub-layer.
#pragma once

#include "engine/page_model_reset.h"

// The page model is built over the setup data's own tables, so a build
// allocates nothing and the tables already are the stored ones.
VOID ResetPageModel() {}

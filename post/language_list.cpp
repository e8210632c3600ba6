#include "post/language_list.h"

// The language question is built with the dynamic option lists; until then
// the engine keeps the list that the string code made.
VOID BuildLanguageList() {}

// An HII package list (form packages and their strings, as another driver
// publishes them) through the page-model build, then the condition state,
// default and options of every control of the model.
#include "model_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzhost::RunPackageList(data, size);
  return 0;
}

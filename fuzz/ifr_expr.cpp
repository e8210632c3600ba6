// IFR expressions: the input is an expression's opcodes, placed in a form
// set (expr_frame.h) wherever the forms take an expression; the model is
// built and every control's state, default and options are evaluated.
#include "expr_frame.h"
#include "model_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;  // the frame holds the input nine times
  hiipack::Bytes list = fuzzhost::ExpressionFrame({data, size});
  fuzzhost::RunPackageList(list.data(), list.size());
  return 0;
}

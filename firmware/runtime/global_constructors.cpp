// The constructors of an image's global objects.
#include "firmware/runtime/runtime.h"

namespace {

using Constructor = void (*)();

// The compiler puts a pointer to each translation unit's initialiser into
// .CRT$XCU; the linker sorts the .CRT$XC* sections by name, so these two
// bracket every such pointer of the image.
__attribute__((section(".CRT$XCA"), used)) const Constructor kConstructorsBegin = nullptr;
__attribute__((section(".CRT$XCZ"), used)) const Constructor kConstructorsEnd = nullptr;

}  // namespace

void RunGlobalConstructors() {
  // Read the bounds through an opaque pointer so that the compiler cannot
  // assume the two separate objects have nothing between them.
  const Constructor *begin = &kConstructorsBegin;
  const Constructor *end = &kConstructorsEnd;
  __asm__("" : "+r"(begin), "+r"(end));
  for (const Constructor *c = begin + 1; c < end; ++c)
    if (*c != nullptr) (*c)();
}

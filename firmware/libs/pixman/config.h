/* pixman in the firmware image: the portable C paths only (no processor
   detection, no SIMD fast paths), no thread-local storage (the image runs on
   one processor, one thread). */
#define PACKAGE "pixman"
#define PIXMAN_NO_TLS 1
#define HAVE_BUILTIN_CLZ 1
#define SIZEOF_LONG 4

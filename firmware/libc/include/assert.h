#include "_fwlibc.h"
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
FWLIBC_BEGIN
FWLIBC_NORETURN void FwLibcAssertFailed(const char *file, int line);
FWLIBC_END
#define assert(e) ((e) ? (void)0 : FwLibcAssertFailed(__FILE__, __LINE__))
#endif

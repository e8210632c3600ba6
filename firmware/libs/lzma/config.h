/* liblzma in the firmware image: the decoders of the .xz, .lzma and lzip
   formats with their checks and filters, no threads, no encoder. */
#define HAVE_STDINT_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDBOOL_H 1
#define HAVE__BOOL 1
#define SIZEOF_SIZE_T 8
#define HAVE_CHECK_CRC32 1
#define HAVE_CHECK_CRC64 1
#define HAVE_CHECK_SHA256 1
#define HAVE_DECODERS 1
#define HAVE_DECODER_LZMA1 1
#define HAVE_DECODER_LZMA2 1
#define HAVE_DECODER_DELTA 1
#define HAVE_DECODER_X86 1
#define HAVE_LZIP_DECODER 1
#define HAVE_MICROLZMA 1
#define TUKLIB_SYMBOL_PREFIX lzma_
#define PACKAGE "xz"
#define PACKAGE_NAME "XZ Utils"
#define PACKAGE_URL ""

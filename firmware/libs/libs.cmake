# The third-party libraries of the driver, compiled for the firmware target
# from the upstream sources of the machine's Debian release, and the small C
# library of ours they run on (libc/). The host build links Debian's binary
# packages of the same libraries instead; the driver's sources call both.
#
# At configure time fetch.sh downloads and unpacks the sources below
# FW_LIBRARY_SOURCES (kept there: a new build tree or a second configure
# fetches nothing once they are unpacked). Each library is then built by its
# own target from its own configuration (the files in libs/), with
# threads, stdio, file access and the clock left out:
#
#   target       library      include flags (-isystem ...)  archive
#   fw_pe_zlib     zlib       FW_PE_ZLIB_INCLUDES           FW_PE_ZLIB_LIB
#   fw_pe_lzma     liblzma    FW_PE_LZMA_INCLUDES           FW_PE_LZMA_LIB
#   fw_pe_png      libpng     FW_PE_PNG_INCLUDES            FW_PE_PNG_LIB
#   fw_pe_freetype FreeType   FW_PE_FREETYPE_INCLUDES       FW_PE_FREETYPE_LIB
#   fw_pe_pixman   pixman     FW_PE_PIXMAN_INCLUDES         FW_PE_PIXMAN_LIB
#   fw_pe_mbedtls  mbedTLS    FW_PE_MBEDTLS_INCLUDES        FW_PE_MBEDTLS_LIB
#   fw_pe_libc     C library  FW_PE_LIBC_INCLUDES           FW_PE_LIBC
#   (none)         uthash     FW_PE_UTHASH_INCLUDES         (headers only)
#
# Driver sources that include a library's headers compile with
# FW_PE_LIBRARY_INCLUDE_FLAGS (every library's headers and the C library's,
# and the libraries' configuration macros): those of the folders in
# FW_PE_LIBRARY_FOLDERS (../CMakeLists.txt) do;
# images link FW_PE_LIBRARY_FILES and FW_PE_LIBC. Each target also carries
# its archive and include folders as the properties FW_PE_LIBRARY and
# FW_PE_INCLUDES.

set(FW_LIBRARY_SOURCES ${CMAKE_BINARY_DIR}/firmware-sources CACHE PATH
  "Where the firmware build fetches and unpacks the libraries' Debian sources")
set(fw_lib_out ${fw_out}/libs)
set(fw_lib_config ${CMAKE_CURRENT_SOURCE_DIR}/libs)
set(fw_libc_include ${CMAKE_CURRENT_SOURCE_DIR}/libc/include)
set(fw_lib_packages zlib xz-utils libpng1.6 freetype pixman mbedtls uthash)

execute_process(
  COMMAND ${fw_lib_config}/fetch.sh ${FW_LIBRARY_SOURCES} ${fw_lib_packages}
  RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
  message(FATAL_ERROR "Fetching the libraries' Debian sources into ${FW_LIBRARY_SOURCES} failed")
endif()
foreach(p ${fw_lib_packages})
  file(STRINGS ${FW_LIBRARY_SOURCES}/${p}.version version)
  message(STATUS "Firmware library sources: ${p} ${version}")
endforeach()


# The C flags of the libraries: the firmware target's code model, and none
# of the compiler's Windows macros, since the libraries would take those for
# a Windows host with its headers and threads.
set(fw_no_windows -U_WIN32 -U_WIN64 -U_MSC_VER -U_MSC_FULL_VER -U_MSC_BUILD -U_MSC_EXTENSIONS -U_M_X64 -U_M_AMD64)
set(FW_PE_C_FLAGS
  --target=x86_64-unknown-windows -std=gnu11 -O2
  -ffreestanding -mno-red-zone -fshort-wchar -fno-stack-protector -fno-math-errno
  -nostdlibinc -isystem ${fw_libc_include} ${fw_no_windows}
  -DNDEBUG
  # Their own code, built as upstream ships it: its warnings are not ours.
  -w)

find_program(FW_PE_CC NAMES clang clang-14 REQUIRED)

# fw_pe_c_library(NAME ROOT SOURCES... [INCLUDES dirs...] [DEFINES defs...]
#   [EXPORT dirs...])
# Compiles the C SOURCES (relative to ROOT) into libs/NAME.lib with the
# INCLUDES and DEFINES; EXPORT are the include folders callers need.
function(fw_pe_c_library name root)
  cmake_parse_arguments(arg "" "" "SOURCES;INCLUDES;DEFINES;EXPORT" ${ARGN})
  set(flags ${FW_PE_C_FLAGS})
  foreach(dir ${arg_INCLUDES})
    list(APPEND flags -I${dir})
  endforeach()
  foreach(def ${arg_DEFINES})
    list(APPEND flags -D${def})
  endforeach()
  set(objs "")
  foreach(src ${arg_SOURCES})
    if(IS_ABSOLUTE ${src})
      get_filename_component(rel ${src} NAME)
      set(path ${src})
    else()
      set(rel ${src})
      set(path ${root}/${src})
    endif()
    set(obj ${fw_lib_out}/${name}/${rel}.obj)
    fw_pe_compile_one(${obj} ${path} ${FW_PE_CC} "Firmware library ${name}: ${rel}" ${flags})
    list(APPEND objs ${obj})
  endforeach()
  set(lib ${fw_lib_out}/${name}.lib)
  fw_pe_archive(${lib} ${objs})
  add_custom_target(fw_pe_${name} DEPENDS ${lib})
  set_target_properties(fw_pe_${name} PROPERTIES FW_PE_LIBRARY ${lib} FW_PE_INCLUDES "${arg_EXPORT}")
  string(TOUPPER ${name} upper)
  set(FW_PE_${upper}_LIB ${lib} PARENT_SCOPE)
  set(FW_PE_${upper}_INCLUDES ${arg_EXPORT} PARENT_SCOPE)
endfunction()

# zlib: the library without its gz* file functions.
set(zlib_root ${FW_LIBRARY_SOURCES}/zlib)
fw_pe_c_library(zlib ${zlib_root}
  SOURCES adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  INCLUDES ${zlib_root}
  EXPORT ${zlib_root})

# liblzma: the decoders (see lzma/config.h).
set(lzma_root ${FW_LIBRARY_SOURCES}/xz-utils/src/liblzma)
set(lzma_srcs "")
foreach(f common/alone_decoder common/auto_decoder common/block_buffer_decoder common/block_decoder
    common/block_header_decoder common/block_util common/common common/easy_decoder_memusage common/easy_preset
    common/filter_buffer_decoder common/filter_common common/filter_decoder common/filter_flags_decoder common/index
    common/index_decoder common/index_hash common/stream_buffer_decoder common/stream_decoder common/stream_flags_common
    common/stream_flags_decoder common/vli_decoder common/vli_size common/lzip_decoder common/microlzma_decoder
    common/file_info check/check check/crc32_fast check/crc32_table check/crc64_fast check/crc64_table check/sha256
    lz/lz_decoder lzma/lzma_decoder lzma/lzma2_decoder delta/delta_common delta/delta_decoder simple/simple_coder
    simple/simple_decoder simple/x86)
  list(APPEND lzma_srcs ${f}.c)
endforeach()
set(lzma_includes ${fw_lib_config}/lzma)
foreach(dir api common check lz rangecoder lzma delta simple ../common)
  list(APPEND lzma_includes ${lzma_root}/${dir})
endforeach()
fw_pe_c_library(lzma ${lzma_root}
  SOURCES ${lzma_srcs}
  INCLUDES ${lzma_includes}
  DEFINES HAVE_CONFIG_H LZMA_API_STATIC
  EXPORT ${lzma_root}/api)

# libpng: its prebuilt configuration less stdio, the console and the
# calendar conversions (which would need the clock).
set(png_root ${FW_LIBRARY_SOURCES}/libpng1.6)
set(png_generated ${fw_lib_out}/png-include)
file(READ ${png_root}/scripts/pnglibconf.h.prebuilt pnglibconf)
string(REGEX REPLACE "#define PNG_(CONSOLE_IO|STDIO|SIMPLIFIED_WRITE_STDIO|CONVERT_tIME|TIME_RFC1123)_SUPPORTED"
  "/*#undef PNG_\\1_SUPPORTED*/" pnglibconf "${pnglibconf}")
file(WRITE ${png_generated}/pnglibconf.h.new "${pnglibconf}")
file(COPY_FILE ${png_generated}/pnglibconf.h.new ${png_generated}/pnglibconf.h ONLY_IF_DIFFERENT)
fw_pe_c_library(png ${png_root}
  SOURCES png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c
    pngwio.c pngwrite.c pngwtran.c pngwutil.c
  INCLUDES ${png_generated} ${zlib_root}
  EXPORT ${png_root} ${png_generated})

# FreeType: its default options less compressed fonts and foreign formats
# (freetype/fw_ftoption.h), TrueType and the anti-aliasing rasteriser
# (freetype/fw_ftmodule.h), and a system layer of ours in place of its file
# streams (freetype/ftsystem.c).
set(ft_root ${FW_LIBRARY_SOURCES}/freetype)
set(ft_srcs "")
foreach(f ftbase ftinit ftdebug ftbbox ftbitmap ftglyph ftstroke ftsynth ftmm ftgasp ftfstype)
  list(APPEND ft_srcs src/base/${f}.c)
endforeach()
fw_pe_c_library(freetype ${ft_root}
  SOURCES ${ft_srcs} src/truetype/truetype.c src/sfnt/sfnt.c src/smooth/smooth.c ${fw_lib_config}/freetype/ftsystem.c
  INCLUDES ${fw_lib_config}/freetype ${ft_root}/include
  DEFINES FT2_BUILD_LIBRARY "FT_CONFIG_OPTIONS_H=<fw_ftoption.h>" "FT_CONFIG_MODULES_H=<fw_ftmodule.h>"
  EXPORT ${fw_lib_config}/freetype ${ft_root}/include)

# pixman: the portable C paths, no thread-local storage (pixman/config.h).
set(pixman_root ${FW_LIBRARY_SOURCES}/pixman/pixman)
set(pixman_generated ${fw_lib_out}/pixman-include)
file(STRINGS ${FW_LIBRARY_SOURCES}/pixman.version pixman_version)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ ${pixman_version})
set(PIXMAN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PIXMAN_VERSION_MINOR ${CMAKE_MATCH_2})
set(PIXMAN_VERSION_MICRO ${CMAKE_MATCH_3})
configure_file(${pixman_root}/pixman-version.h.in ${pixman_generated}/pixman-version.h @ONLY)
set(pixman_srcs "")
foreach(f pixman pixman-access pixman-access-accessors pixman-bits-image pixman-combine32 pixman-combine-float
    pixman-conical-gradient pixman-edge pixman-edge-accessors pixman-fast-path pixman-filter pixman-general
    pixman-glyph pixman-gradient-walker pixman-image pixman-implementation pixman-linear-gradient pixman-matrix
    pixman-noop pixman-radial-gradient pixman-region16 pixman-region32 pixman-solid-fill pixman-trap pixman-utils
    pixman-x86 pixman-arm pixman-ppc pixman-mips)
  list(APPEND pixman_srcs ${f}.c)
endforeach()
fw_pe_c_library(pixman ${pixman_root}
  SOURCES ${pixman_srcs}
  INCLUDES ${fw_lib_config}/pixman ${pixman_generated} ${pixman_root}
  DEFINES HAVE_CONFIG_H
  EXPORT ${pixman_root} ${pixman_generated})

# mbedTLS: hashes, PBKDF2, signatures and the DRBGs over its platform layer
# (mbedtls/fw_mbedtls_config.h).
set(mbedtls_root ${FW_LIBRARY_SOURCES}/mbedtls)
file(GLOB mbedtls_srcs RELATIVE ${mbedtls_root} ${mbedtls_root}/library/*.c)
fw_pe_c_library(mbedtls ${mbedtls_root}
  SOURCES ${mbedtls_srcs}
  INCLUDES ${fw_lib_config}/mbedtls ${mbedtls_root}/include ${mbedtls_root}/library
  DEFINES "MBEDTLS_CONFIG_FILE=\"fw_mbedtls_config.h\""
  EXPORT ${fw_lib_config}/mbedtls ${mbedtls_root}/include)

# uthash: headers only.
set(FW_PE_UTHASH_INCLUDES ${FW_LIBRARY_SOURCES}/uthash/src)

# The C library: C++ of ours, compiled like the images' runtime.
file(GLOB libc_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/libc/src/*.cpp)
set(fw_pe_extra_flags -isystem ${fw_libc_include})
set(libc_objs "")
fw_pe_compile(libc_objs ${libc_srcs})
unset(fw_pe_extra_flags)
set(libc_lib ${fw_lib_out}/libc.lib)
fw_pe_archive(${libc_lib} ${libc_objs})
add_custom_target(fw_pe_libc DEPENDS ${libc_lib})
set_target_properties(fw_pe_libc PROPERTIES FW_PE_LIBRARY ${libc_lib} FW_PE_INCLUDES ${fw_libc_include})

set(FW_PE_LIBC ${libc_lib})
set(FW_PE_LIBC_INCLUDES ${fw_libc_include})
set(files "")
set(targets "")
set(include_flags -isystem ${fw_libc_include} -isystem ${FW_PE_UTHASH_INCLUDES})
foreach(name zlib lzma png freetype pixman mbedtls)
  string(TOUPPER ${name} upper)
  list(APPEND files ${FW_PE_${upper}_LIB})
  list(APPEND targets fw_pe_${name})
  foreach(dir ${FW_PE_${upper}_INCLUDES})
    list(APPEND include_flags -isystem ${dir})
  endforeach()
endforeach()
# The libraries' headers read the same configuration as their sources.
list(APPEND include_flags ${fw_no_windows}
  "-DFT_CONFIG_OPTIONS_H=<fw_ftoption.h>" "-DFT_CONFIG_MODULES_H=<fw_ftmodule.h>"
  "-DMBEDTLS_CONFIG_FILE=\"fw_mbedtls_config.h\"" -DLZMA_API_STATIC)
set(FW_PE_LIBRARY_FILES ${files})
set(FW_PE_LIBRARY_TARGETS ${targets} fw_pe_libc)
set(FW_PE_LIBRARY_INCLUDE_FLAGS ${include_flags})

# The entry points the driver calls: font loading and rendering, stroking,
# PNG decoding, compositing, raw inflate and its checksum, .xz and .lzma
# decoding, signature checks and the DRBG (the password hash calls PBKDF2 and
# SHA-256 itself).
set(FW_PE_LIBRARY_ENTRY_POINTS
  FT_Init_FreeType FT_New_Memory_Face FT_Open_Face FT_Set_Pixel_Sizes FT_Load_Glyph FT_Render_Glyph FT_Get_Kerning
  FT_Outline_Render FT_Outline_New FT_Stroker_New FT_Glyph_Stroke FT_Done_Face FT_Done_FreeType
  png_create_read_struct png_read_info png_read_row png_read_image png_set_expand png_read_end png_destroy_read_struct
  pixman_image_create_bits pixman_image_create_solid_fill pixman_image_create_radial_gradient pixman_image_composite32
  pixman_image_set_transform pixman_image_set_filter pixman_image_set_clip_region32 pixman_image_unref
  inflateInit2_ inflate inflateEnd crc32
  lzma_stream_decoder lzma_alone_decoder lzma_code lzma_end
  mbedtls_md mbedtls_pk_parse_public_key mbedtls_pk_verify mbedtls_ctr_drbg_seed mbedtls_ctr_drbg_random
 )

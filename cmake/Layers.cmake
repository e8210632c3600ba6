# Helpers that turn the folder layout into libraries.

set(FW_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# clang (the fuzz build) has no -Wshadow=local, and warns of what the host
# compiler does not (as the firmware build, it leaves those out).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND FW_WARNINGS -Wno-unused-const-variable -Wno-unused-private-field)
else()
  list(APPEND FW_WARNINGS -Wshadow=local)
endif()
if(FW_WERROR)
  list(APPEND FW_WARNINGS -Werror)
endif()

# EFI_STATUS is a [[nodiscard]] type. Driver code drops no status: the compiler
# reports every call whose status is neither used, traced nor cast to VOID.
# Host code (the platform, the tools and the tests) may drop them.
set(FW_DRIVER_WARNINGS ${FW_WARNINGS} -Werror=unused-result)
list(APPEND FW_WARNINGS -Wno-unused-result)

# Flags of driver code: firmware C++ without exceptions or RTTI. Unwind tables
# stay on so the host platform can end a run (ResetSystem, Exit) from inside a
# driver call without the driver itself ever throwing.
set(FW_DRIVER_FLAGS -fno-exceptions -fno-rtti -funwind-tables -fno-threadsafe-statics)

function(fw_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# A driver library: every source below the folder (but those below the
# sub-folders listed after EXCLUDE, which are libraries of their own), driver
# flags, may use only our UEFI definitions and the driver's own dependencies.
function(fw_driver_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  fw_sources(srcs ${dir})
  foreach(sub ${arg_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${FW_DRIVER_WARNINGS} $<$<COMPILE_LANGUAGE:CXX>:${FW_DRIVER_FLAGS}>)
    target_link_libraries(${name} PUBLIC fw_uefi)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE fw_uefi)
  endif()
endfunction()

# A host library: ordinary C++ with exceptions, for the platform and the tools.
function(fw_host_library name dir)
  fw_sources(srcs ${dir})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${FW_WARNINGS})
    target_link_libraries(${name} PUBLIC fw_uefi)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE fw_uefi)
  endif()
endfunction()

# Adds every immediate subfolder of DIR that has a CMakeLists.txt.
function(fw_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

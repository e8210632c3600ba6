# fw_string_package(<target>
#   SOURCE <file.strings>        the string source (one entry per id, lines "lang: text")
#   IDS_HEADER <path.h>          where driver code finds the ids, e.g. engine/strings/engine_strings.h
#   LIST_HEADER <path.h>         where host code finds the package-list declaration
#   SYMBOL <name>                the array <name>[] and its size <name>Size
#   [NAMESPACE <ns>]             put the ids in a namespace (default: global)
#   [GUID <guid>])               the package list GUID (default: the driver's)
#
# Runs the string compiler at build time and creates two targets:
#   <target>      static library holding the package list (link it from the
#                 host platform, tests and the simulator, never from the driver)
#   <target>_ids  interface library exposing the header of ids; linking it
#                 also orders the build after the header is generated
# Both headers are generated below ${CMAKE_BINARY_DIR}/generated.
function(fw_string_package target)
  cmake_parse_arguments(ARG "" "SOURCE;IDS_HEADER;LIST_HEADER;SYMBOL;NAMESPACE;GUID" "" ${ARGN})
  foreach(required SOURCE IDS_HEADER LIST_HEADER SYMBOL)
    if(NOT ARG_${required})
      message(FATAL_ERROR "fw_string_package(${target}): ${required} is required")
    endif()
  endforeach()

  set(gen ${CMAKE_BINARY_DIR}/generated)
  set(ids ${gen}/${ARG_IDS_HEADER})
  set(list_h ${gen}/${ARG_LIST_HEADER})
  set(list_cpp ${gen}/${target}/${ARG_SYMBOL}.cpp)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${ARG_SOURCE})
  set(extra)
  if(ARG_NAMESPACE)
    list(APPEND extra --namespace ${ARG_NAMESPACE})
  endif()
  if(ARG_GUID)
    list(APPEND extra --guid ${ARG_GUID})
  endif()

  get_filename_component(ids_dir ${ids} DIRECTORY)
  get_filename_component(list_dir ${list_h} DIRECTORY)
  get_filename_component(cpp_dir ${list_cpp} DIRECTORY)
  add_custom_command(
    OUTPUT ${ids} ${list_h} ${list_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ids_dir} ${list_dir} ${cpp_dir}
    COMMAND $<TARGET_FILE:strc> --input ${ARG_SOURCE} --display-name ${shown}
            --ids-header ${ids} --list-header ${list_h} --list-include ${ARG_LIST_HEADER}
            --source ${list_cpp} --symbol ${ARG_SYMBOL} ${extra}
    DEPENDS strc ${ARG_SOURCE}
    COMMENT "Compiling the strings of ${shown}"
    VERBATIM)
  add_custom_target(${target}_generate DEPENDS ${ids} ${list_h} ${list_cpp})

  add_library(${target}_ids INTERFACE)
  target_include_directories(${target}_ids INTERFACE ${gen})
  target_link_libraries(${target}_ids INTERFACE fw_uefi)
  add_dependencies(${target}_ids ${target}_generate)

  add_library(${target} STATIC ${list_cpp})
  target_compile_options(${target} PRIVATE ${FW_WARNINGS})
  target_link_libraries(${target} PUBLIC ${target}_ids)
endfunction()

# Gives the driver libraries in ARGN the ids of <ids_target> (an interface
# library from fw_string_package), whatever kind of library each one is.
function(fw_use_string_ids ids_target)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(kind ${lib} TYPE)
      if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${lib} INTERFACE ${ids_target})
      else()
        target_link_libraries(${lib} PUBLIC ${ids_target})
      endif()
    endif()
  endforeach()
endfunction()

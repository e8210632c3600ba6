cmake_minimum_required(VERSION 3.25)
# Fails when driver code includes the host platform, the simulator, or a host
# header outside the freestanding set and the driver's own dependencies, or
# when a layer of the driver includes a higher one. The layers, lowest first:
# support < engine < post < gfx, gui < netupdate < driver (the composition
# layer). A lower layer reaches a higher one only through the hook table, the
# driver's own protocols or the engine's upward calls, a table of routines
# that the composition layer registers at the image entry. Inside a layer,
# its sub-layers keep their order too, and modules never include each other
# in a circle (found by the include_circles tool, -DCIRCLES=<its path>).
set(driver_dirs support engine post gfx gui netupdate driver)
set(rank_support 0)
set(rank_engine 1)
set(rank_post 2)
set(rank_gfx 3)
set(rank_gui 3)
set(rank_netupdate 4)
set(rank_driver 5)
set(allowed_system
  stddef.h stdint.h stdarg.h limits.h float.h
  type_traits limits utility new cstddef cstdint initializer_list
  ft2build.h png.h zlib.h lzma.h uthash.h utlist.h pixman.h)
# Sub-layers: the sub-folders of a layer, lowest first. A sub-layer never
# includes a higher one. Files at the top of the layer's folder (and in
# folders not listed) are its base, below all of them.
set(sublayers_engine store forms browser session)
set(sublayers_post screen services boot)
# The rank of PATH (dir/sub/file) among the sub-layers of DIR: 0 for the base.
function(sublayer_rank path dir out)
  set(rank 0)
  if(path MATCHES "^${dir}/([^/]+)/")
    list(FIND sublayers_${dir} ${CMAKE_MATCH_1} index)
    math(EXPR rank "${index} + 1")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Include circles between modules (a header with its sources) fail the check
# in every layer (or sub-layer, counted apart when listed) but those listed as
# not yet enforced, whose figures are still printed.
set(circle_layers support
  engine engine/store engine/forms engine/browser engine/session
  post post/screen post/services post/boot
  gfx gui/framework gui/pages netupdate driver)
set(circles_not_enforced engine/forms post/boot gfx gui/framework gui/pages)

set(bad "")
foreach(dir ${driver_dirs})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "[<\"](platform|sim|tests|tools)/")
        list(APPEND bad "${f}: ${line}")
      elseif(line MATCHES "\"(support|engine|post|gfx|gui|netupdate|driver)/")
        if(${rank_${CMAKE_MATCH_1}} GREATER ${rank_${dir}})
          list(APPEND bad "${f}: ${line} (a higher layer)")
        elseif(CMAKE_MATCH_1 STREQUAL dir)
          string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" included "${line}")
          file(RELATIVE_PATH from ${ROOT} ${f})
          sublayer_rank(${included} ${dir} to)
          sublayer_rank(${from} ${dir} from)
          if(to GREATER from)
            list(APPEND bad "${f}: ${line} (a higher sub-layer)")
          endif()
        endif()
      elseif(line MATCHES "<([^>]+)>")
        set(hdr ${CMAKE_MATCH_1})
        if(NOT hdr IN_LIST allowed_system AND NOT hdr MATCHES "^(freetype|mbedtls)/")
          list(APPEND bad "${f}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" msg)
  message(FATAL_ERROR "driver code includes what it may not:\n${msg}")
endif()

# The include circles, found by the project's include_circles tool (CIRCLES).
if(NOT CIRCLES)
  message(FATAL_ERROR "CheckLayering.cmake needs -DCIRCLES=<path of include_circles>")
endif()
set(args "")
foreach(layer ${circles_not_enforced})
  list(APPEND args --report-only ${layer})
endforeach()
execute_process(COMMAND ${CIRCLES} ${ROOT} ${circle_layers} ${args}
  OUTPUT_VARIABLE report RESULT_VARIABLE result)
message("${report}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "driver code has include circles (above)")
endif()

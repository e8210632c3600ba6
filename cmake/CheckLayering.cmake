cmake_minimum_required(VERSION 3.25)
# Fails when driver code includes the host platform, the simulator, or a host
# header outside the freestanding set and the driver's own dependencies, or
# when a layer of the driver includes a higher one. The layers, lowest first:
# support < engine < post < gfx/port (the graphics kit's heap and files) < gfx
# < gui/framework < gui/pages < netupdate < driver (the composition layer). A
# sub-folder with a rank of its own is a layer; any other belongs to its
# folder's. A lower layer reaches a higher one only through the hook table, the
# driver's own protocols or the engine's upward calls, tables of routines
# that the composition layer registers at the image entry. Inside the engine
# and the post manager, their sub-layers keep their order too; and modules
# never include each other in a circle (found by the include_circles tool,
# -DCIRCLES=<its path>; without it the circles are not looked for).
set(driver_dirs support engine post gfx gui netupdate driver)
set(rank_support 0)
set(rank_engine 1)
set(rank_post 2)
set(rank_gfx/port 3)
set(rank_gfx 4)
set(rank_gui/framework 5)
set(rank_gui/pages 6)
set(rank_netupdate 7)
set(rank_driver 8)
# The rank of a path below the root: its sub-folder's when that has one, else
# its folder's; empty when it is in no layer (a folder ranked only by its
# sub-folders).
function(rank_of out path)
  string(REGEX MATCH "^[^/]+" folder "${path}")
  string(REGEX MATCH "^[^/]+/[^/]+/" sub "${path}")
  string(REGEX REPLACE "/$" "" sub "${sub}")
  if(sub AND DEFINED "rank_${sub}")
    set(${out} "${rank_${sub}}" PARENT_SCOPE)
  else()
    set(${out} "${rank_${folder}}" PARENT_SCOPE)
  endif()
endfunction()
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
  gfx/port gfx gui/framework gui/pages netupdate driver)
set(circles_not_enforced engine/forms)

set(bad "")
foreach(dir ${driver_dirs})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    rank_of(own ${rel})
    if(own STREQUAL "")
      list(APPEND bad "${f}: in no layer")
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "[<\"](platform|sim|tests|tools)/")
        list(APPEND bad "${f}: ${line}")
      elseif(line MATCHES "\"((support|engine|post|gfx|gui|netupdate|driver)/[^\"]*)\"")
        set(path ${CMAKE_MATCH_1})
        rank_of(included ${path})
        if(included STREQUAL "")
          list(APPEND bad "${f}: ${line} (in no layer)")
        elseif(included GREATER own)
          list(APPEND bad "${f}: ${line} (a higher layer)")
        else()
          sublayer_rank(${path} ${dir} to)
          sublayer_rank(${rel} ${dir} from)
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
  return()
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

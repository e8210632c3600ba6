cmake_minimum_required(VERSION 3.25)
# Fails when driver code includes the host platform, the simulator, or a host
# header outside the freestanding set and the driver's own dependencies, or
# when a layer of the driver includes a higher one. The layers, lowest first:
# support < engine < post < gfx/port (the graphics kit's heap and files) < gfx
# < gui/framework < gui/pages < netupdate < driver (the composition layer). A
# sub-folder with a rank of its own is a layer; any other belongs to its
# folder's. A lower layer reaches a higher one only through the hook table, the
# driver's own protocols or the engine's upward calls, tables of routines
# that the composition layer registers at the image entry.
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
        rank_of(included ${CMAKE_MATCH_1})
        if(included STREQUAL "")
          list(APPEND bad "${f}: ${line} (in no layer)")
        elseif(included GREATER own)
          list(APPEND bad "${f}: ${line} (a higher layer)")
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

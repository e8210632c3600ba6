cmake_minimum_required(VERSION 3.25)
# Fails when driver code includes the host platform, the simulator, or a host
# header outside the freestanding set and the driver's own dependencies.
set(driver_dirs support engine post gfx gui netupdate)
set(allowed_system
  stddef.h stdint.h stdarg.h limits.h float.h
  type_traits limits utility new cstddef cstdint initializer_list
  ft2build.h png.h zlib.h lzma.h uthash.h utlist.h pixman.h)
set(bad "")
foreach(dir ${driver_dirs})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "[<\"](platform|sim|tests|tools)/")
        list(APPEND bad "${f}: ${line}")
      elseif(line MATCHES "<([^>]+)>")
        set(hdr ${CMAKE_MATCH_1})
        if(NOT hdr IN_LIST allowed_system AND NOT hdr MATCHES "^freetype/")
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

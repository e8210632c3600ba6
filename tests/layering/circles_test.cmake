cmake_minimum_required(VERSION 3.25)
# Runs the include check (CHECK) with the circle finder (CIRCLES) on trees
# below WORK of two headers, A and B, where A includes B and, for a circle, B
# includes A; fails unless the check passes or fails each as listed:
# A|B|circle or none|pass or fail.
set(cases
  "post/boot/a.h|post/boot/b.h|circle|fail"
  "post/boot/a.h|post/boot/b.h|none|pass"
  "gui/framework/a.h|gui/framework/b.h|circle|fail"
  "gui/framework/controls/a.h|gui/framework/b.h|circle|fail"
  "gui/framework/controls/a.h|gui/framework/b.h|none|pass"
)
set(failed "")
set(n 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" case "${row}")
  list(GET case 0 a)
  list(GET case 1 b)
  list(GET case 2 shape)
  list(GET case 3 expect)
  math(EXPR n "${n} + 1")
  set(root ${WORK}/${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${a} "#pragma once\n#include \"${b}\"\n")
  if(shape STREQUAL "circle")
    file(WRITE ${root}/${b} "#pragma once\n#include \"${a}\"\n")
  else()
    file(WRITE ${root}/${b} "#pragma once\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DCIRCLES=${CIRCLES} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL expect)
    list(APPEND failed "${a} and ${b} (${shape}): ${got}, expected ${expect}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" msg)
  message(FATAL_ERROR "${msg}")
endif()

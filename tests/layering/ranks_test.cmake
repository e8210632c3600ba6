cmake_minimum_required(VERSION 3.25)
# Runs the include check (CHECK) on trees below WORK that hold one file with
# one include, and fails unless the check passes or fails each as listed:
# file|included header|pass or fail.
set(cases
  "gfx/gfx_heap.h|gfx/port/heap.h|pass"
  "gfx/port/gfx_file.cpp|gfx/port/heap.h|pass"
  "gfx/port/heap.cpp|support/tables.h|pass"
  "gfx/port/heap.h|gfx/gfx_types.h|fail"
  "gfx/port/heap.h|gui/framework/widget.h|fail"
  "gfx/gfx_text.cpp|gui/framework/widget.h|fail"
  "gfx/gfx_text.cpp|gui/pages/page_tree.h|fail"
  "gui/framework/widget.h|gfx/gfx_canvas.h|pass"
  "gui/framework/widget.h|gfx/port/heap.h|pass"
  "gui/framework/widget.h|post/screen/boot_graphics.h|pass"
  "gui/framework/widget.h|gui/pages/page_tree.h|fail"
  "gui/framework/controls/view.h|gui/pages/hotkeys.h|fail"
  "gui/pages/page_tree.h|gui/framework/controls/control.h|pass"
  "gui/pages/page_tree.h|netupdate/update.h|fail"
  "post/boot/boot_flow.cpp|gfx/port/heap.h|fail"
  "post/boot/boot_flow.cpp|gui/framework/widget.h|fail"
  "engine/session/enter_setup.cpp|post/services/post_keys.h|fail"
  "driver/upcalls.cpp|gui/pages/hotkeys.h|pass"
  # Inside the engine and the post manager the sub-layers keep their order;
  # the files at the top of the folder are below them all.
  "engine/session/entry.cpp|engine/store/setup_data.h|pass"
  "engine/store/setup_data.h|engine/session/entry.h|fail"
  "engine/forms/page_model.cpp|engine/browser/browser_app.h|fail"
  "engine/store/setup_data.cpp|engine/hooks.h|pass"
  "engine/hooks.h|engine/store/setup_data.h|fail"
  "post/boot/boot_flow.cpp|post/screen/post_screen.h|pass"
  "post/screen/post_screen.cpp|post/services/post_keys.h|fail"
  "post/screen/post_screen.cpp|engine/session/entry.h|pass"
  # A folder ranked only by its sub-folders is no layer of its own.
  "gui/stray.h|support/base_lib.h|fail"
  "driver/upcalls.cpp|gui/stray.h|fail"
)
set(failed "")
set(n 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" case "${row}")
  list(GET case 0 file)
  list(GET case 1 header)
  list(GET case 2 expect)
  math(EXPR n "${n} + 1")
  set(root ${WORK}/${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL expect)
    list(APPEND failed "${file} including ${header}: ${got}, expected ${expect}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" msg)
  message(FATAL_ERROR "${msg}")
endif()

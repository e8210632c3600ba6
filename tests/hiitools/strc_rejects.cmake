# Runs strc on a bad source: it must fail, name the file and line, and write nothing.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${STRC} --input ${INPUT} --display-name bad.strings
          --ids-header ${OUT}/ids.h --list-header ${OUT}/list.h --list-include list.h
          --source ${OUT}/list.cpp --symbol BadList
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "strc accepted a bad source")
endif()
if(NOT err MATCHES "bad\\.strings:4: unknown language 'xx-YY'")
  message(FATAL_ERROR "unexpected message: ${err}")
endif()
if(EXISTS ${OUT}/ids.h OR EXISTS ${OUT}/list.cpp)
  message(FATAL_ERROR "strc wrote output for a bad source")
endif()

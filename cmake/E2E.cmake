# tarn_add_e2e_cases(<case file>): one CTest test per case of a table file.
function(tarn_add_e2e_cases casefile)
  get_filename_component(stem ${casefile} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${casefile})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/e2e.py --bin ${TARN_BIN_DIR} --list ${casefile}
    OUTPUT_VARIABLE names RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list cases of ${casefile}")
  endif()
  string(REPLACE "\n" ";" names "${names}")
  foreach(name IN LISTS names)
    if(name)
      add_test(NAME "${stem}: ${name}"
               COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/e2e.py
                       --bin ${TARN_BIN_DIR} ${casefile} ${name})
    endif()
  endforeach()
endfunction()

# tarn_add_e2e_cases(<case file> [BIN <dir> SUFFIX <text> ENVIRONMENT <vars>]):
# one CTest test per case of a table file, run with the programs of BIN (by
# default the build's own) under names with SUFFIX after the table's name.
function(tarn_add_e2e_cases casefile)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BIN;SUFFIX" "ENVIRONMENT")
  if(NOT arg_BIN)
    set(arg_BIN ${TARN_BIN_DIR})
  endif()
  get_filename_component(stem ${casefile} NAME_WE)
  set(stem ${stem}${arg_SUFFIX})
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
                       --bin ${arg_BIN} ${casefile} ${name})
      if(arg_ENVIRONMENT)
        set_tests_properties("${stem}: ${name}" PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
      endif()
    endif()
  endforeach()
endfunction()

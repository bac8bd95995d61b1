# tarn_add_e2e_cases(<case file> [BIN <dir> SUFFIX <text> ENVIRONMENT <vars>]):
# one CTest test per case of a table file, run with the programs of BIN (by
# default the build's own) under names with SUFFIX after the table's name.
#
# Configuring only notes the table. The build lists the cases of every noted
# table in one Python process (target e2e_cases, run by every build, cheap
# when nothing changed) into a file of tests that ctest reads, so that
# configuring runs no table and the list follows the tables and the corpus.
# A case that needs the third-party corpus (TARN_CORPUS_DIR) is skipped
# where the corpus is absent.
set(TARN_E2E_DIR ${CMAKE_BINARY_DIR}/e2e)

function(tarn_add_e2e_cases casefile)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BIN;SUFFIX" "ENVIRONMENT")
  if(NOT arg_BIN)
    set(arg_BIN ${TARN_BIN_DIR})
  endif()
  get_property(started GLOBAL PROPERTY TARN_E2E_STARTED)
  if(NOT started)
    _tarn_e2e_start()
    set_property(GLOBAL PROPERTY TARN_E2E_STARTED TRUE)
  endif()
  file(APPEND ${TARN_E2E_DIR}/tables.txt "${casefile}\t${arg_BIN}\t${arg_SUFFIX}\t${arg_ENVIRONMENT}\n")
endfunction()

# The list of noted tables, the target that lists their cases and the file
# through which ctest reads the tests (a stand-in test fails before the
# first build).
function(_tarn_e2e_start)
  file(MAKE_DIRECTORY ${TARN_E2E_DIR})
  file(WRITE ${TARN_E2E_DIR}/tables.txt "")
  set(cases ${TARN_E2E_DIR}/cases.cmake)
  add_custom_target(e2e_cases ALL
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/e2e.py
            --register ${TARN_E2E_DIR}/tables.txt -o ${cases}
            --python ${Python3_EXECUTABLE} --corpus ${TARN_CORPUS_DIR}
    BYPRODUCTS ${cases}
    COMMENT "Listing the end-to-end cases"
    VERBATIM)
  file(WRITE ${TARN_E2E_DIR}/include.cmake
       "if(EXISTS \"${cases}\")\n  include(\"${cases}\")\n"
       "else()\n  add_test(e2e_cases_NOT_BUILT e2e_cases_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${TARN_E2E_DIR}/include.cmake)
endfunction()

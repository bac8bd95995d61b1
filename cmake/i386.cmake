# The i386 configuration: the simulation kernel, orvrun, orvtcl and orvwin,
# their launchers in bin/ and their tests.
if(NOT CMAKE_TOOLCHAIN_FILE)
  message(FATAL_ERROR "The i386 configuration needs its toolchain file: "
                      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-i386.cmake")
endif()
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "The i386 configuration's compilers do not make 32-bit code "
                      "(toolchain file ${CMAKE_TOOLCHAIN_FILE}): run scripts/install-deps (g++-multilib)")
endif()
enable_language(ASM)
# Position-dependent code: a position-independent i386 function that reaches
# a global first calls a helper for its own address, and the kernel's
# services reach the kernel's state on every call.
add_compile_options(-fno-pie)
add_link_options(-no-pie)

set(ORV_I386_DIR "${TARN_BIN_DIR}/i386")
file(MAKE_DIRECTORY "${ORV_I386_DIR}")

# Tcl and Tk 8.6 along the toolchain's search paths; they must link into
# 32-bit programs.
find_path(TCL_INCLUDE_DIR tcl.h PATH_SUFFIXES tcl8.6)
find_library(TCL_LIBRARY NAMES tcl8.6 tcl)
find_library(TK_LIBRARY NAMES tk8.6 tk)
set(i386_tcl_hint "run scripts/install-deps (tcl8.6-dev:i386 tk8.6-dev:i386)")
if(NOT TCL_INCLUDE_DIR OR NOT TCL_LIBRARY OR NOT TK_LIBRARY)
  message(FATAL_ERROR "i386 Tcl/Tk 8.6 not found: ${i386_tcl_hint}")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${TCL_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${TK_LIBRARY} ${TCL_LIBRARY})
check_cxx_source_compiles([[
#include <tcl.h>
extern "C" void Tk_MainEx(int, char**, Tcl_AppInitProc*, Tcl_Interp*);
int main(int argc, char** argv) {
    if (argc > 1) Tk_MainEx(0, argv, nullptr, nullptr);
    return Tcl_CreateInterp() == nullptr;
}]] ORV_I386_TCL_TK_LINK)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT ORV_I386_TCL_TK_LINK)
  message(FATAL_ERROR "${TCL_LIBRARY} and ${TK_LIBRARY} do not link into i386 programs: ${i386_tcl_hint}")
endif()

# i386 programs run directly where the kernel can, else under qemu-i386;
# run-i386 decides, for the launchers and for ctest alike.
configure_file(${CMAKE_SOURCE_DIR}/batch/run-i386.in ${ORV_I386_DIR}/run-i386 @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORV_I386_DIR}/run-i386)

# orv_add_vx_fixtures(<target> <dir>): builds <dir>/*.py fixture descriptions
# into <binary dir>/fixtures/*.vx before <target>.
function(orv_add_vx_fixtures target dir)
  file(GLOB descriptions CONFIGURE_DEPENDS ${dir}/*.py)
  # Assembly shared by several descriptions, and the designs of the
  # graphical simulator's tests that some of them take.
  file(GLOB shared_sources CONFIGURE_DEPENDS ${dir}/*.s)
  list(APPEND shared_sources ${CMAKE_SOURCE_DIR}/tests/gui/designs.py)
  set(outputs)
  set(builder ${CMAKE_SOURCE_DIR}/tests/vxbuild/vxbuild.py)
  foreach(desc IN LISTS descriptions)
    get_filename_component(stem ${desc} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/fixtures/${stem}.vx)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fixtures
      COMMAND ${Python3_EXECUTABLE} ${builder} ${desc} -o ${out}
      DEPENDS ${desc} ${builder} ${CMAKE_SOURCE_DIR}/kernel/vx_abi.h ${shared_sources}
      COMMENT "Building fixture ${stem}.vx")
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target}_fixtures DEPENDS ${outputs})
  add_dependencies(${target} ${target}_fixtures)
  target_compile_definitions(${target} PRIVATE ORV_FIXTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/fixtures")
endfunction()

add_subdirectory(paths)
add_subdirectory(kernel)
add_subdirectory(batch)
add_subdirectory(gui)

# GoogleTest: an i386 installation along the toolchain's search paths, else
# built for i386 from the sources installed with libgtest-dev.
find_package(GTest CONFIG QUIET)
if(NOT GTest_FOUND)
  find_path(GOOGLETEST_SOURCE_DIR CMakeLists.txt PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
            PATH_SUFFIXES src/googletest/googletest NO_DEFAULT_PATH)
  if(NOT GOOGLETEST_SOURCE_DIR)
    message(FATAL_ERROR "GoogleTest for i386 not found, neither installed nor as sources: "
                        "run scripts/install-deps (libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
add_subdirectory(tests/kernel)
add_subdirectory(tests/batch)
add_subdirectory(tests/gui)

# The fixture builder's own tests (host Python; no emulation needed).
add_test(NAME vxbuild_tests
         COMMAND ${Python3_EXECUTABLE} -m unittest -q test_vxbuild
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/vxbuild)

# End-to-end tables of the simulators.
include(${CMAKE_SOURCE_DIR}/cmake/E2E.cmake)
file(GLOB orv_tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/orv*.py)
foreach(table IN LISTS orv_tables)
  tarn_add_e2e_cases(${table})
endforeach()

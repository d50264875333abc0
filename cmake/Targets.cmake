# One function for each kind of target. All of them take
#   DEPENDS  targets to link
#   SOURCES  files to compile; by default every .cpp of the calling folder
#   FOLDERS  subfolders whose .cpp files are compiled too
# Files named *_win.cpp (and *.rc) are compiled for Windows only, *_posix.cpp for Linux only.

macro(_cindra_parse)
  cmake_parse_arguments(arg "" "" "DEPENDS;SOURCES;FOLDERS;PROPERTIES" ${ARGN})
  if(NOT arg_SOURCES)
    set(arg_FOLDERS . ${arg_FOLDERS})
  endif()
  foreach(folder ${arg_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.rc)
    list(APPEND arg_SOURCES ${found})
  endforeach()
  if(WIN32)
    list(FILTER arg_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER arg_SOURCES EXCLUDE REGEX "(_win\\.cpp|\\.rc)$")
  endif()
endmacro()

# A static library, or an interface library when this build has nothing to compile for it.
function(cindra_library name)
  _cindra_parse(${ARGN})
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC common ${arg_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE common ${arg_DEPENDS})
  endif()
endfunction()

function(_cindra_loadable name kind)
  _cindra_parse(${ARGN})
  add_library(${name} ${kind} ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC common PRIVATE ${arg_DEPENDS})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL GNU) # Clang leaves the sanitizer run-time undefined.
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# A shared library that others link against: bin/NAME.dll or bin/NAME.so. NAME_EXPORTS is defined while it is built.
function(cindra_shared_library name)
  _cindra_loadable(${name} SHARED ${ARGN})
endfunction()

# A library that is loaded at run time and shows nothing but its `extern "C" CINDRA_EXPORT` functions.
function(cindra_module name)
  _cindra_loadable(${name} MODULE ${ARGN})
  if(NOT WIN32)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/c_exports.map")
  endif()
endfunction()

function(cindra_program name)
  _cindra_parse(${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE common ${arg_DEPENDS})
endfunction()

# The tests of one folder: label `max/cameras` makes the program test_max_cameras. Each case runs in its own process.
# PROPERTIES are CTest properties. Use add_dependencies() for the modules that the tests load.
function(cindra_test label)
  _cindra_parse(${ARGN})
  if(NOT arg_SOURCES)
    return()
  endif()
  string(REPLACE "/" "_" name test_${label})
  cindra_program(${name} SOURCES ${arg_SOURCES} DEPENDS test_support ${arg_DEPENDS})
  # Compiling the tests takes longer than running them.
  target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-O1;-g1>")
  # GCC 12's sanitizers guess the size of a loaded library's thread-local block, and die when they guess wrongly.
  if(CINDRA_SANITIZE MATCHES thread)
    list(APPEND arg_PROPERTIES ENVIRONMENT_MODIFICATION TSAN_OPTIONS=set:intercept_tls_get_addr=0)
  elseif(CINDRA_SANITIZE)
    list(APPEND arg_PROPERTIES ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:intercept_tls_get_addr=0)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${label} TIMEOUT 900 ${arg_PROPERTIES})
endfunction()

# Packages from the system. The two libraries use zlib alone; the rest serves the stand-ins and the tests.

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# Header-only packages, linked into a folder of their own because a cross compiler must never see /usr/include.
add_library(header_packages INTERFACE)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
foreach(package toml++ CLI stb tinyexr.h)
  file(CREATE_LINK /usr/include/${package} ${PROJECT_BINARY_DIR}/packages/${package} SYMBOLIC)
endforeach()
target_include_directories(header_packages SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/packages)

if(CINDRA_TESTS)
  # From source, so that it matches each build's compiler and sanitizers.
  set(INSTALL_GTEST OFF)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gmock PRIVATE -w)
  include(GoogleTest)
endif()

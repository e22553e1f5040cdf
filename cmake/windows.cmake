# The Windows build (cmake/mingw-w64-x86_64.cmake): the libraries below the
# window and the command line, with the tests that run under Wine. The board
# emulator and the window are Linux-only (see the README).
#
# Dependencies: libjpeg, zlib and libpng built for Windows by
# scripts/windows.sh (JPEG_*, ZLIB_* and PNG_* point at them); CLI11 and
# nlohmann-json are header-only and taken from the host's packages;
# GoogleTest (for the tests alone) is built from the sources Debian ships.
find_package(Threads REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/windows_program.cmake)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)

set(LCDPIC_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host's header-only libraries live")
set(LCDPIC_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")

# Only the header-only libraries' own folders, never the host's whole include
# folder, whose C library headers would hide the Windows ones.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(dir CLI nlohmann stb)
  if(NOT EXISTS ${LCDPIC_HOST_INCLUDE_DIR}/${dir})
    message(FATAL_ERROR "${LCDPIC_HOST_INCLUDE_DIR}/${dir} is missing (libcli11-dev, nlohmann-json3-dev, libstb-dev)")
  endif()
  file(CREATE_LINK ${LCDPIC_HOST_INCLUDE_DIR}/${dir} ${host_headers}/${dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

foreach(layer IN ITEMS platform pictures serial protocol download)
  add_subdirectory(src/${layer})
endforeach()
add_subdirectory(apps/lcdpic)

if(LCDPIC_BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LCDPIC_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  enable_testing()
  include(GoogleTest)
  add_subdirectory(tests/windows)
endif()

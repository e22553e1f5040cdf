# The window on Windows: the same window code, built when a toolkit for
# Windows is given. scripts/windows-qt.sh makes it once per version in a
# cache of the machine, and scripts/windows-gui.sh names it here, with
# QT_HOST_PATH=/usr for the Linux toolkit's code generators (moc, rcc),
# which are of the same version.
#
# The toolkit's DLLs load the compiler's runtime as DLLs, which the
# packages ship beside them; the programs themselves keep it linked in.
set(LCDPIC_WINDOWS_QT "" CACHE PATH "The toolkit for Windows (scripts/windows-qt.sh --print-prefix); empty: no window")
if(NOT LCDPIC_BUILD_GUI OR NOT LCDPIC_WINDOWS_QT)
  return()
endif()
# Packages are looked for only under the cross-compiler's root, and now
# the toolkit's.
list(APPEND CMAKE_FIND_ROOT_PATH ${LCDPIC_WINDOWS_QT})
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg PATHS ${LCDPIC_WINDOWS_QT}/lib/cmake NO_DEFAULT_PATH)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

add_subdirectory(src/window)
add_subdirectory(apps/lcdpic-gui)
# A window program: no console opens beside it.
set_target_properties(lcdpic-gui PROPERTIES WIN32_EXECUTABLE ON)

if(LCDPIC_BUILD_TESTING)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_subdirectory(tests/windows/window ${CMAKE_BINARY_DIR}/tests/windows-window)
endif()

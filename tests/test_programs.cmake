# How the test programs are built and handed to ctest.
#
# Test code is compiled for a quick build, not for speed: without
# optimisation and with line tables it compiles several times faster than
# -O2 with full debug information, the tests take hardly longer (they wait,
# or call the code under test), and a failure's stack still names file and
# line. The code under test keeps the build's own flags.
set(LCDPIC_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0;-g1>")

# Every test program joins the target lcdpic_tests (which also builds the
# programs the tests run), so a build that only runs the tests builds just
# that. Test programs share one precompiled header of GoogleTest and the
# standard library, and those of the window and the panel one that adds the
# toolkit's widgets: each is made once per build by a small target of its
# own and reused, since parsing these headers is most of what compiling a
# test file costs.

add_custom_target(lcdpic_tests)

# Tests that mostly wait for a line, a board, another program or a timer
# carry the label "wait": the test command runs them with more parallel
# slots than cores, the others with one per core.

# The test cases are listed when ctest starts, not at build time: the build
# never runs the programs it makes.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

set(LCDPIC_TEST_STD_HEADERS
  <gtest/gtest.h>
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <thread> <vector>
)
# The widget headers most test files include; QtTest stays out, since its
# headers depend on each program's own source and build folders.
set(LCDPIC_TEST_QT_HEADERS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDir> <QImage> <QLabel> <QMainWindow>
  <QMenu> <QPainter> <QPushButton> <QSpinBox> <QSplitter> <QString> <QStringList>
  <QTemporaryDir> <QTimer> <QWidget>
)

set(stub ${CMAKE_CURRENT_BINARY_DIR}/test_pch_stub.cpp)
file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled headers' own target needs a source.\n")

add_library(lcdpic_test_pch OBJECT ${stub})
target_compile_options(lcdpic_test_pch PRIVATE ${LCDPIC_TEST_COMPILE_OPTIONS})
target_link_libraries(lcdpic_test_pch PRIVATE GTest::gtest)
target_precompile_headers(lcdpic_test_pch PRIVATE ${LCDPIC_TEST_STD_HEADERS})

if(LCDPIC_BUILD_GUI)
  add_library(lcdpic_qt_test_pch OBJECT ${stub})
  target_compile_options(lcdpic_qt_test_pch PRIVATE ${LCDPIC_TEST_COMPILE_OPTIONS})
  target_link_libraries(lcdpic_qt_test_pch PRIVATE Qt6::Widgets GTest::gtest)
  target_precompile_headers(lcdpic_qt_test_pch PRIVATE ${LCDPIC_TEST_STD_HEADERS} ${LCDPIC_TEST_QT_HEADERS})
endif()

# lcdpic_test_program(TARGET [QT])
# Compiles TARGET as test code and gives it the shared precompiled header
# (QT: the one with the widgets).
function(lcdpic_test_program target)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${LCDPIC_TEST_COMPILE_OPTIONS})
  if(ARG_QT)
    target_precompile_headers(${target} REUSE_FROM lcdpic_qt_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM lcdpic_test_pch)
  endif()
endfunction()

# Every program made in the given test folders joins lcdpic_tests, so a new
# test program is built by it without further ado.
function(lcdpic_collect_test_programs)
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        add_dependencies(lcdpic_tests ${target})
      endif()
    endforeach()
  endforeach()
endfunction()

# A relative include ("../download/download_run.h") reaches a header through
# the source tree's own layout, around the include roots that keep each layer
# to the headers of what it links (include_roots.cmake). None is allowed in
# src/ or apps/: the check runs when the build is configured and again, as
# the target lcdpic_relative_includes that every library waits for, at each
# build, so one written after configuring fails the next build too.
#
# As a script: cmake -DLCDPIC_SOURCE_ROOT=<sources> -P relative_includes.cmake

# Any include whose path has a ".." component, in quotes or angle brackets.
set(LCDPIC_RELATIVE_INCLUDE_REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*[/\\\\])?\\.\\.[/\\\\]")

function(lcdpic_check_relative_includes source_root)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       ${source_root}/src/*.h ${source_root}/src/*.cpp ${source_root}/apps/*.h ${source_root}/apps/*.cpp)
  set(found)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "${LCDPIC_RELATIVE_INCLUDE_REGEX}")
    file(RELATIVE_PATH name ${source_root} ${source})
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "relative includes get around the layers' include roots; "
                        "include by the library's own prefix (\"download/...\") instead:${found}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  lcdpic_check_relative_includes(${LCDPIC_SOURCE_ROOT})
  return()
endif()

lcdpic_check_relative_includes(${CMAKE_SOURCE_DIR})
add_custom_target(lcdpic_relative_includes ALL
                  COMMAND ${CMAKE_COMMAND} -DLCDPIC_SOURCE_ROOT=${CMAKE_SOURCE_DIR}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  COMMENT "Checking src/ and apps/ for relative includes"
                  VERBATIM)

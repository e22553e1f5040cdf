# lcdpic_windows_program(TARGET DESCRIPTION)
# Gives a Windows program its version information and application manifest
# (supported systems, long paths, per-monitor DPI), as a resource compiled
# with windres. DESCRIPTION is the text Explorer shows for the file.
enable_language(RC)
set(LCDPIC_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(lcdpic_windows_program target description)
  get_target_property(LCDPIC_PROGRAM_NAME ${target} OUTPUT_NAME)
  if(NOT LCDPIC_PROGRAM_NAME)
    set(LCDPIC_PROGRAM_NAME ${target})
  endif()
  set(LCDPIC_PROGRAM_DESCRIPTION ${description})
  # Windows versions have four numbers.
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 0)
  if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    list(REMOVE_AT numbers 2)
    list(INSERT numbers 2 ${PROJECT_VERSION_PATCH})
  endif()
  list(JOIN numbers "." LCDPIC_PROGRAM_VERSION4)
  list(JOIN numbers "," LCDPIC_PROGRAM_VERSION_COMMAS)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(LCDPIC_PROGRAM_MANIFEST ${folder}/${LCDPIC_PROGRAM_NAME}.manifest)
  configure_file(${LCDPIC_CMAKE_DIR}/windows_program.manifest.in ${LCDPIC_PROGRAM_MANIFEST} @ONLY)
  configure_file(${LCDPIC_CMAKE_DIR}/windows_program.rc.in ${folder}/${LCDPIC_PROGRAM_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${LCDPIC_PROGRAM_NAME}.rc)
  # The resource compiler reads the manifest; a changed one rebuilds it.
  set_source_files_properties(${folder}/${LCDPIC_PROGRAM_NAME}.rc PROPERTIES
                              OBJECT_DEPENDS ${LCDPIC_PROGRAM_MANIFEST} SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

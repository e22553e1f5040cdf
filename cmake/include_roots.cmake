# Include roots: each library exposes only its own headers, so a source finds
# "serial/comm.h" only when its target links lcdpic_serial. A library's root
# is a folder of the build tree holding links to its headers (the link
# serial -> src/serial, or single headers); no target sees src/ as a whole.
# A layer that includes a header of a library it does not link (a higher
# layer's, say) therefore fails to build.

set(LCDPIC_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# A relative include would get around the roots: it fails the build.
include(${CMAKE_CURRENT_LIST_DIR}/relative_includes.cmake)

# lcdpic_include_root(TARGET [AS PREFIX] [HEADERS HEADER...])
# Gives TARGET (a library) a root of its own and makes it the root's public
# (for an interface library: interface) include folder. Without HEADERS the
# root holds PREFIX -> the current source folder; with HEADERS it holds
# PREFIX/HEADER -> the header in the current source folder, for each one
# (no PREFIX: the headers at the root's top).
function(lcdpic_include_root target)
  cmake_parse_arguments(ARG "" "AS" "HEADERS" ${ARGN})
  set(root ${LCDPIC_INCLUDE_ROOTS}/${target})
  # Made anew at each configure, so a header dropped from the list goes too.
  # The links are removed, never what they lead to.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(folder ${root})
  if(ARG_AS)
    set(folder ${root}/${ARG_AS})
  endif()

  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${folder})
    set(links)
    foreach(header IN LISTS ARG_HEADERS)
      list(APPEND links ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${folder}/${header})
    endforeach()
  else()
    if(NOT ARG_AS)
      message(FATAL_ERROR "lcdpic_include_root(${target}): a whole folder needs AS")
    endif()
    set(links ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
  endif()

  set(include_dir ${root})
  while(links)
    list(POP_FRONT links path link)
    file(CREATE_LINK ${path} ${link} RESULT result SYMBOLIC)
    if(NOT result EQUAL 0)
      # A system that refuses symbolic links to this user (Windows without
      # the right to make them) still builds, from the folder above the
      # sources, only without the layers' check.
      message(WARNING "no include root for ${target} (${result}): it sees every header beside its own")
      if(ARG_AS)
        get_filename_component(include_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
      else()
        set(include_dir ${CMAKE_CURRENT_SOURCE_DIR})
      endif()
      break()
    endif()
  endwhile()

  add_dependencies(${target} lcdpic_relative_includes)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_dir})
  else()
    target_include_directories(${target} PUBLIC ${include_dir})
  endif()
endfunction()

# SPDX-License-Identifier: MIT
# Writes the C++ sources of src/ that a Windows build compiles to a file, one absolute path a
# line. It
# reads src/'s own CMakeLists.txt files as a Windows configure would (WIN32 set, UNIX not), with
# the commands that make targets recording their sources and the rest doing nothing, so the list
# is the build's own and cannot drift from it.
# Usage: cmake -DSOURCE_DIR=<the project's top folder> -DOUTPUT=<file> -P windows-sources.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/src")
  message(FATAL_ERROR "SOURCE_DIR must be the project's top folder, not '${SOURCE_DIR}'")
endif()

set(WIN32 1)
set(UNIX "")
set(APPLE "")
set(MSVC "")
set(MINGW 1)
set(CMAKE_SYSTEM_NAME Windows)
set(PROJECT_SOURCE_DIR "${SOURCE_DIR}")
set(CMAKE_CURRENT_SOURCE_DIR "${SOURCE_DIR}")
set_property(GLOBAL PROPERTY windows_sources "")

function(hv_record_sources)
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES [[\$<]])
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: a generator expression ('${arg}') "
                          "cannot be read here; list Windows sources under if(WIN32)")
    endif()
    if(arg MATCHES [[\.(c|cc|cpp|cxx)$]])
      if(NOT IS_ABSOLUTE "${arg}")
        set(arg "${CMAKE_CURRENT_SOURCE_DIR}/${arg}")
      endif()
      set_property(GLOBAL APPEND PROPERTY windows_sources "${arg}")
    endif()
  endforeach()
endfunction()

function(add_library)
  hv_record_sources(${ARGN})
endfunction()
function(add_executable)
  hv_record_sources(${ARGN})
endfunction()
function(target_sources)
  hv_record_sources(${ARGN})
endfunction()
function(add_subdirectory dir)
  set(CMAKE_CURRENT_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  include("${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
endfunction()
# What only the build itself needs: generated headers come from the Linux build's folder.
foreach(command target_link_libraries target_include_directories target_compile_definitions
                target_compile_options set_target_properties install configure_file
                add_custom_command add_custom_target add_dependencies)
  cmake_language(EVAL CODE "function(${command})\nendfunction()")
endforeach()

add_subdirectory(src)
get_property(sources GLOBAL PROPERTY windows_sources)
list(REMOVE_DUPLICATES sources)
list(JOIN sources "\n" text)
file(WRITE "${OUTPUT}" "${text}\n")

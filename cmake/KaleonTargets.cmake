# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

set(KALEON_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false buffer-size findings inside the standard library's
  # vector code at -O2; they stay warnings but do not fail the build.
  list(APPEND KALEON_WARNINGS -Wno-error=stringop-overflow -Wno-error=array-bounds
    -Wno-error=stringop-overread -Wno-error=restrict -Wno-error=maybe-uninitialized)
endif()

# The fuzz build instruments every library for libFuzzer.
if(KALEON_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KALEON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# clang links the sanitizer runtime into programs only; our shared
# libraries (linked with --no-undefined) leave its symbols to the program.
if((KALEON_FUZZ OR KALEON_SANITIZE) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  string(APPEND CMAKE_CXX_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
endif()
if(KALEON_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Precompiled headers: the heavy, stable headers nearly every file of a kind
# includes, parsed once per build instead of once per file. Each file still
# includes what it uses; the header image only saves the parsing. Project
# headers never go in: they change too often.
option(KALEON_PCH "Precompile the standard library, Qt and test framework headers" ON)
# ccache takes a file compiled with a header image from the cache only when
# it may leave the image's macros and time stamps out of its hash. It hashes
# the image (up to 170 MB) for every file that uses it, seconds each, unless
# its inode cache keeps the image's hash until the image changes.
if(KALEON_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_INODECACHE=true ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
set(KALEON_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view> <thread> <vector>)
set(KALEON_PCH_QT <QWidget> <QPainter>)
set(KALEON_PCH_GTEST <gtest/gtest.h>)

# kaleon_precompile_headers(TARGET KIND)
# KIND is core (no Qt Widgets), windows, tests or gui_tests. The targets of
# one kind share one header image, made by a small holder target of their
# kind with the flags they all have: a compiler takes an image only where
# the position-independence (-fPIC against -fPIE), the visibility and the
# macros defined on the command line agree. Shared libraries, whose
# visibility is hidden, make their own.
# Only clang builds use images. GCC loads an image whole, and here that
# costs more system time than the parsing it saves (each file under the
# sanitizers: 45-125 MB images, 1-3 s system time against 0.5-2 s of
# parsing); even an image of the Qt Widgets headers alone, which saved a
# fifth of a window file's time under the sanitizers, made the whole cold
# full build slower (12 min against 9.25). clang reads of an image only what
# a file uses.
function(kaleon_precompile_headers target kind)
  if(NOT KALEON_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(headers ${KALEON_PCH_STANDARD})
  set(deps "")
  if(kind MATCHES "windows|gui_tests")
    list(APPEND headers ${KALEON_PCH_QT})
    list(APPEND deps Qt6::Widgets)
  endif()
  if(kind MATCHES "tests")
    list(APPEND headers ${KALEON_PCH_GTEST})
    list(APPEND deps GTest::gtest)
  endif()
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  # Without its time stamp an image can match the compiler cache.
  set(image_options "SHELL:-Xclang -fno-pch-timestamp")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    target_compile_options(${target} PRIVATE ${image_options})
    target_precompile_headers(${target} PRIVATE ${headers})
    return()
  endif()
  set(holder kaleon_pch_${kind})
  if(type STREQUAL "EXECUTABLE")
    string(APPEND holder _programs)
    # Qt compiles every program that links it with -fPIC after -fPIE; a
    # program of a Qt-free kind may or may not reach Qt through its
    # libraries, so these all take -fPIC, and one image serves them all.
    if(kind MATCHES "core|^tests")
      list(APPEND image_options -fPIC)
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
  endif()
  if(NOT TARGET ${holder})
    set(source ${CMAKE_BINARY_DIR}/pch/${holder}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    if(type STREQUAL "EXECUTABLE")
      add_executable(${holder} EXCLUDE_FROM_ALL ${source})
    else()
      add_library(${holder} OBJECT EXCLUDE_FROM_ALL ${source})
    endif()
    target_compile_options(${holder} PRIVATE ${KALEON_WARNINGS} ${image_options})
    target_link_libraries(${holder} PRIVATE ${deps})
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# kaleon_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [WINDOWS])
# A WINDOWS library is skipped when window targets are not built.
function(kaleon_library name)
  cmake_parse_arguments(ARG "WINDOWS;SHARED" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_WINDOWS AND NOT KALEON_BUILD_WINDOWS)
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KALEON_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_WINDOWS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    kaleon_precompile_headers(${name} windows)
  else()
    kaleon_precompile_headers(${name} core)
  endif()
endfunction()

# kaleon_shared_library(NAME SOURCES ... EXPORTS <version script> [LIB_FOLDER]
#                       [PRIVATE_DEPS ...])
# A shared library whose only exported names are those of its version script
# (hidden visibility besides), linked with every symbol resolved, relinked
# when the script changes and installed into lib/. LIB_FOLDER builds it into
# the build tree's lib/, where a program one folder below the build root
# finds it as an installed program does: <program folder>/../lib.
function(kaleon_shared_library name)
  cmake_parse_arguments(ARG "LIB_FOLDER" "EXPORTS" "SOURCES;PRIVATE_DEPS" ${ARGN})
  get_filename_component(exports ${ARG_EXPORTS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  kaleon_library(${name} SHARED SOURCES ${ARG_SOURCES} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  if(ARG_LIB_FOLDER)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  endif()
  target_link_options(${name} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# kaleon_program(NAME SOURCES ... DEPS ... [WINDOWS])
function(kaleon_program name)
  cmake_parse_arguments(ARG "WINDOWS" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_WINDOWS AND NOT KALEON_BUILD_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KALEON_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_WINDOWS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    kaleon_precompile_headers(${name} windows)
  else()
    kaleon_precompile_headers(${name} core)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# kaleon_test_program(NAME)
# Test programs are never installed, so they are linked at a fixed address.
# A position-independent one relocates every pointer in its static data
# before main() runs; under the sanitizers, whose checks carry about three
# million of them, that took more than half of a short test's time.
function(kaleon_test_program name)
  target_link_options(${name} PRIVATE -no-pie)
endfunction()

# kaleon_tests(NAME SOURCES ... DEPS ... [GUI])
# One GoogleTest executable per folder. GUI tests run on the offscreen Qt
# platform from a shared main that creates the application object; they are
# labelled "gui" and skipped when windows are not built.
function(kaleon_tests name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_GUI AND NOT KALEON_BUILD_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  kaleon_test_program(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KALEON_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kaleon_gui_test_main GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    kaleon_precompile_headers(${name} gui_tests)
    set(labels gui)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kaleon_test_main GTest::gtest GTest::gmock)
    kaleon_precompile_headers(${name} tests)
    set(labels unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               # A second variable in ENVIRONMENT's list would be taken for
               # a property name of its own and lost.
               ENVIRONMENT_MODIFICATION "KALEON_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
endfunction()

# kaleon_long_tests(<test> <seconds> [<test> <seconds>...])
# A parallel ctest run starts its costliest tests first, but it learns what
# each test costs only from a run before. These tests take long enough that a
# fresh build's run, started in the order they are listed, would end with one
# of them running alone; their rough time lets ctest start them first.
# Call it after the kaleon_tests() that defines the tests: the properties are
# set once the tests are discovered. A name that no longer exists is ignored.
function(kaleon_long_tests)
  set(lines "")
  while(ARGN)
    list(POP_FRONT ARGN test seconds)
    string(APPEND lines "set_tests_properties([=[${test}]=] PROPERTIES COST ${seconds})\n")
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/long_tests.cmake)
  file(WRITE ${file} "${lines}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Fails the configure step when Qt Widgets reaches the link interface of a
# library that must run without a display.
function(kaleon_check_no_widgets)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    set(pending ${target})
    set(seen "")
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${current})
      if(current MATCHES "Qt6?::Widgets|Qt6?::PrintSupport")
        message(FATAL_ERROR "${target} must not link Qt Widgets (reached through ${current})")
      endif()
      if(TARGET ${current})
        get_target_property(type ${current} TYPE)
        get_target_property(deps ${current} INTERFACE_LINK_LIBRARIES)
        if(deps)
          list(APPEND pending ${deps})
        endif()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(deps ${current} LINK_LIBRARIES)
          if(deps)
            list(APPEND pending ${deps})
          endif()
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()

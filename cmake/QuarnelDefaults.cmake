# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers for every target of the project, applied per target so that
# third-party code pulled in by find_package is never compiled with our -Werror.

if(QUARNEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QUARNEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUARNEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUARNEL_SANITIZE must be empty, 'address' or 'thread'")
endif()

function(quarnel_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast)
  if(QUARNEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A GoogleTest executable registered with ctest. LABELS "engine" marks tests without Qt,
# which the ThreadSanitizer build runs.
include(GoogleTest)
function(quarnel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quarnel_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Helpers every test may share, such as support/temp_folder.h.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QUARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUARNEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # A cross-built test lists its cases when ctest runs (under Wine, in the prefix that
  # scripts/windows/test sets up), not while building.
  set(discovery POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(discovery PRE_TEST)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120 ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# Helpers that give every library, test and benchmark the same flags.

function(rararodar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  # GCC 12 at -O2 warns of overlapping copies inside libstdc++'s string concatenation that cannot happen.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(RARARODAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# rararodar_add_library(name SOURCES ... DEPS ...): a static library of one area, included as "area/file.h".
function(rararodar_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  rararodar_warnings(${name})
endfunction()

# rararodar_readable_values(target): every source of a test program sees tests/support/readable_values.h, so its
# failure messages name the enumerators and expected values they compare.
function(rararodar_readable_values target)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/readable_values.h>")
endfunction()

# rararodar_add_test(name SOURCES ... DEPS ... LABELS ... [TIMEOUT s]): one GoogleTest program registered with
# CTest. Each test labelled x11 runs on an X server of its own (scripts/with-private-display).
function(rararodar_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RARARODAR_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    RARARODAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RARARODAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  rararodar_warnings(${name})
  rararodar_readable_values(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(props LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT})
  if("x11" IN_LIST labels)
    # A display, a clipboard and a window manager of its own: such tests run side by side. Each counts for the
    # three processes it keeps busy (the program, the X server, the test), so a small machine runs them one by one.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/with-private-display")
    list(APPEND props PROCESSORS 3)
  endif()
  # A parameterised case is named by its suite's name generator, never by its printed parameter.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()

# rararodar_add_benchmark(name SOURCES ... DEPS ...): a Google Benchmark program (not run by the tests).
function(rararodar_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  rararodar_warnings(${name})
endfunction()

# The fuzz build: every library is compiled with the sanitizers and libFuzzer's coverage, so the fuzz targets
# link the very libraries the program links.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "RARARODAR_FUZZ needs clang 16 or newer (CMAKE_CXX_COMPILER=clang++-16), not "
                      "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endif()

# libstdc++ 12 offers <expected> only when __cpp_concepts says 202002; clang 16 implements what it needs
# (conditionally trivial special members) but still reports 201907, so the macro is raised by hand.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined> $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)

set(RARARODAR_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(${RARARODAR_SANITIZERS} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
add_link_options(${RARARODAR_SANITIZERS})


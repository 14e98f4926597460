# Adds the libFuzzer targets to a build of the whole tree. Loaded right after the top-level
# project() through CMAKE_PROJECT_tav_INCLUDE, so the tree's own lists stay as they are:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAV_FUZZ=ON \
#         -DCMAKE_PROJECT_tav_INCLUDE=$PWD/fuzz/fuzzing.cmake
# scripts/fuzz.sh configures, builds and runs them.
option(TAV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TAV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAV_FUZZ needs clang and its libFuzzer: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every library is built with coverage feedback and the sanitizers, so a fault anywhere under
  # a target ends its run with a report.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  # The targets link to libraries the top-level list defines later; CMake resolves them at the
  # end, when every target exists.
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/fuzz)
endif()

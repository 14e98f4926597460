# The compiler warnings of every target, errors with TAV_WERROR. The top-level list includes it,
# and so does the fuzz folder, which is added before the top-level list gets this far.
if(MSVC)
  add_compile_options(/W4 /utf-8)
  if(TAV_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                      -Wnon-virtual-dtor -Wold-style-cast)
  if(TAV_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
# GCC 12 warns falsely about std::string concatenation at -O2 and above (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

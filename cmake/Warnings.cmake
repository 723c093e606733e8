# Every warning the compilers give by -Wall -Wextra, in every build.  A
# developer's build and CI's (the tests' build) also make them errors, so
# that none gets in; a user's or a packager's build (no tests) does not,
# since a newer compiler or toolkit may warn about what an older one did not
# and a warning is no reason to leave the user without the program.
option(CELLORA_WERROR "Make the compilers' warnings errors" ${CELLORA_TESTS})
add_compile_options(-Wall -Wextra)
if(CELLORA_WERROR)
  add_compile_options(-Werror)
endif()
if(CELLORA_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 (and older) at -O3 sees overlapping copies in its own
  # std::string code where inlining made them unreachable (a literal + a
  # string, an append): false -Wrestrict warnings, which GCC 13 no longer
  # gives.  They stay warnings, not errors, rather than code bent round each.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-error=restrict>)
endif()

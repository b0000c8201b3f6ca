# The hardening that Debian's dpkg-buildflags gives its packages (hardening=+all): a strong stack
# protector, glibc's checked string and memory functions (_FORTIFY_SOURCE, which needs optimisation),
# format-string errors, read-only relocations bound at start-up (-z relro -z now); PIE comes from
# CMAKE_POSITION_INDEPENDENT_CODE. Also stack-clash protection and the processor's control-flow
# protection (CET on x86, branch protection on arm64) where the compiler has them. The programs read
# AVI, BMP, TGA and card files from anyone.
include(CheckCXXCompilerFlag)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Flags given from outside (CXXFLAGS=$(dpkg-buildflags --get CPPFLAGS) ...) choose the level themselves.
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
check_cxx_compiler_flag(-fstack-clash-protection VINTREL_HAS_STACK_CLASH_PROTECTION)
if(VINTREL_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
check_cxx_compiler_flag(-fcf-protection VINTREL_HAS_CF_PROTECTION)
if(VINTREL_HAS_CF_PROTECTION)
  add_compile_options(-fcf-protection)
else()
  check_cxx_compiler_flag(-mbranch-protection=standard VINTREL_HAS_BRANCH_PROTECTION)
  if(VINTREL_HAS_BRANCH_PROTECTION)
    add_compile_options(-mbranch-protection=standard)
  endif()
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
# tests/package checks the programs for it.
set(VINTREL_HARDENED ON)

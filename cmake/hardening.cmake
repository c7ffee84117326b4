# Every program, module and test is built with the hardening Debian gives its
# own packages (dpkg-buildflags with hardening=+all): a strong stack
# protector, checked string and memory functions, format strings that cannot
# be attacker-made, and the relocations made read-only with every symbol bound
# at start (full RELRO), so no writable jump table is left to overwrite.
# Position-independent executables are the compilers' default on Debian, as
# dpkg-buildflags assumes; the package check asks lintian for each of these.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# The checked functions need the optimiser to know the buffers' sizes, and
# AddressSanitizer checks the same calls itself and does not mix with them.
if(NOT ORLENA_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

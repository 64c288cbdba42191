# Hardening for every build that a player may run, as Debian's hardening=+all
# gives it: a stack protector, checked formats, the C library's checked
# functions where the compiler can size a buffer (they need optimisation),
# and relocations made read-only and bound at start. Only ELF programs take
# the linker's part. The Debian package gets all of it from dpkg-buildflags
# and turns this off; the sanitizer and fuzz builds have their own checks,
# with which _FORTIFY_SOURCE does not mix.
option(ZK_HARDENING "Build with a stack protector, _FORTIFY_SOURCE and full RELRO" ON)
if(NOT ZK_HARDENING OR WIN32 OR EMSCRIPTEN OR ZK_SANITIZE OR ZK_FUZZ)
    return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Undefined first: some compilers define it of their own accord.
set(zk_optimised $<NOT:$<CONFIG:Debug>>)
add_compile_options($<${zk_optimised}:-U_FORTIFY_SOURCE> $<${zk_optimised}:-D_FORTIFY_SOURCE=2>)
set(zk_executable $<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>)
add_link_options($<${zk_executable}:-Wl,-z,relro> $<${zk_executable}:-Wl,-z,now>)

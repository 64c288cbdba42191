# Hardening for every build that a player may run, as Debian's hardening=+all
# gives it: a stack protector, checked formats, the C library's checked
# functions where the compiler can size a buffer (they need optimisation),
# and relocations made read-only and bound at start, which only ELF programs
# have. The Debian package gets all of it from dpkg-buildflags and turns this
# off; the sanitizer and fuzz builds have their own checks, with which
# _FORTIFY_SOURCE does not mix.
# Sets ZK_HARDENED for the tests that check the programs; which of them must
# be fortified those decide by the build type, apart from this detection.
option(ZK_HARDENING "Build with a stack protector, _FORTIFY_SOURCE and full RELRO" ON)
set(ZK_HARDENED OFF)
if(NOT ZK_HARDENING OR WIN32 OR ZK_WASI OR ZK_SANITIZE OR ZK_FUZZ)
    return()
endif()
set(ZK_HARDENED ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)

# The last -O level of the build's flags decides, whatever the build type is
# called; "-O" alone is -O1.
string(TOUPPER "${CMAKE_BUILD_TYPE}" zk_build_type)
string(REGEX MATCHALL "(^| )-O[^ ]*" zk_levels "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${zk_build_type}}")
list(POP_BACK zk_levels zk_level)
string(STRIP "${zk_level}" zk_level)
if(zk_level AND NOT zk_level STREQUAL "-O0")
    # Undefined first: some compilers define it of their own accord.
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(zk_executable $<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>)
    add_link_options($<${zk_executable}:-Wl,-z,relro> $<${zk_executable}:-Wl,-z,now>)
endif()

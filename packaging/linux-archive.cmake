# The Linux archive zktools-VERSION-linux-ARCH.tar.gz, for a player of any
# distribution: both programs statically linked, so that they load nothing,
# with their manual pages and a README for players. Made by the target
# package, reproducibly: the same sources give the same bytes, whatever the
# folder, the time or the umask of the build.
if(ZK_STATIC_RUNTIME)
    # -static-pie links the C++ runtime in already, and GCC 12 given
    # -static-libstdc++ beside it links libc.so.6 back in.
    message(FATAL_ERROR "ZK_LINUX_ARCHIVE needs ZK_STATIC_RUNTIME=OFF")
endif()
if(ZK_BUILD_TESTS)
    # The fault shim is preloaded, which no static program takes.
    message(FATAL_ERROR "ZK_LINUX_ARCHIVE builds no tests: set ZK_BUILD_TESTS=OFF")
endif()

if(NOT ZK_HARDENING)
    message(FATAL_ERROR "ZK_LINUX_ARCHIVE programs are hardened: leave ZK_HARDENING on")
endif()

# Sources named relative to the source tree, wherever that lies; the
# hardening is every optimised build's (cmake/hardening.cmake).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
set(zk_executable $<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>)
# Position-independent where the C library has a start file for it (rcrt1.o),
# so that addresses are still randomised; Debian has none for armhf.
if(ZK_LINUX_ARCHIVE STREQUAL "armhf")
    add_link_options($<${zk_executable}:-static>)
else()
    add_compile_options(-fPIE)
    add_link_options($<${zk_executable}:-static-pie>)
endif()
add_link_options($<${zk_executable}:-s>)

set(ZK_LINUX_ARCHIVE_NAME zktools-${PROJECT_VERSION}-linux-${ZK_LINUX_ARCHIVE})
# Hardened, or no archive: the programs and the objects they are built from.
add_custom_target(package
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/check_hardening.sh static ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:zkreset> $<TARGET_FILE:zkcfg>
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_linux_archive.sh
            ${CMAKE_BINARY_DIR}/${ZK_LINUX_ARCHIVE_NAME}.tar.gz ${PROJECT_SOURCE_DIR}
            ${CMAKE_CXX_COMPILER} $<TARGET_FILE:zkreset> $<TARGET_FILE:zkcfg>
    DEPENDS zkreset zkcfg
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making ${ZK_LINUX_ARCHIVE_NAME}.tar.gz"
    VERBATIM)

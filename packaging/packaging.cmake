# Packages: a Debian package on Linux, a ZIP on Windows.
set(CPACK_PACKAGE_NAME zktools)
set(CPACK_PACKAGE_VENDOR "ZK upgrade team")
set(CPACK_PACKAGE_CONTACT "ZK upgrade team <zktools@thalvenor.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "saved game tools for the ZK upgrade of Thalvenor")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "zktools-${PROJECT_VERSION}-windows-x64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # Written with Windows line ends, for every editor there.
    file(READ ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt ZK_WINDOWS_README)
    string(REPLACE "\n" "\r\n" ZK_WINDOWS_README "${ZK_WINDOWS_README}")
    file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${ZK_WINDOWS_README}")
    install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://thalvenor.invalid/zk")
    # The long description; CPack puts the summary line above it and
    # indents it as Debian wants.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two console programs that ship with the ZK upgrade of the
role-playing game Thalvenor, run in the game's directory.

zkreset prepares a saved game for a fresh start: unless a party is formed,
it zeroes the party file and takes the transports and monsters off the
world map, resetting the moon and whirlpool records.

zkcfg switches MIDI music, autosave and the frame limiter on or off in the
upgrade's settings file through a numbered menu.")
    find_program(ZK_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(ZK_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)

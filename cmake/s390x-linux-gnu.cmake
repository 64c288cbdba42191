# Cross compiling for s390x Linux, big-endian with an unsigned char, with
# Debian's cross compiler (package g++-s390x-linux-gnu). Programs and tests
# run under qemu-user, called by name with the cross sysroot: no binfmt
# handler is needed or registered.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ZK_QEMU_S390X qemu-s390x)
if(ZK_QEMU_S390X)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZK_QEMU_S390X} -L /usr/s390x-linux-gnu)
endif()

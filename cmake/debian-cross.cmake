# What every cross build with one of Debian's cross compilers shares: the
# compilers named by their target triplet, libraries and headers from its
# sysroot /usr/TRIPLET only, and, where the programs do not run natively,
# qemu-user called by name with that sysroot (no binfmt handler is needed or
# registered). Set before including this file:
#   ZK_CROSS_TRIPLET  the target triplet, as in aarch64-linux-gnu
#   ZK_CROSS_QEMU     the qemu-user program, or empty where none is needed
#   ZK_CROSS_CPU      the oldest processor served, for qemu's -cpu, or empty
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ZK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZK_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ZK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(ZK_CROSS_QEMU)
    find_program(ZK_QEMU_PROGRAM ${ZK_CROSS_QEMU})
    if(ZK_QEMU_PROGRAM)
        set(ZK_QEMU_COMMAND ${ZK_QEMU_PROGRAM})
        if(ZK_CROSS_CPU)
            list(APPEND ZK_QEMU_COMMAND -cpu ${ZK_CROSS_CPU})
        endif()
        set(CMAKE_CROSSCOMPILING_EMULATOR ${ZK_QEMU_COMMAND} -L /usr/${ZK_CROSS_TRIPLET})
    endif()
endif()

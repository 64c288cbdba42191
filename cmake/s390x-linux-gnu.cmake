# s390x Linux, big-endian with an unsigned char, with Debian's cross compiler
# (package g++-s390x-linux-gnu); programs and tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZK_CROSS_TRIPLET s390x-linux-gnu)
set(ZK_CROSS_QEMU qemu-s390x)
set(ZK_CROSS_CPU "")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

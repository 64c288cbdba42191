# WASI, the system interface that WebAssembly programs run on: a POSIX-like
# system without processes, signals or threads. Programs end in .wasm.
set(UNIX 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)

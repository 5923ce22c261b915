# Windows, 32-bit, cross-built for MinGW-w64 (the posix threading flavour
# of its C++ library) and linked statically, so that the .exe needs no DLL
# beside the system's. clang, not MinGW's g++: g++ has only emulated thread
# storage there, a library call at every access to a search thread's board,
# which halves the speed; clang uses the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_SYSROOT /usr/i686-w64-mingw32)
set(MINGW_GCC_LIB /usr/lib/gcc/i686-w64-mingw32/12-posix)
set(CMAKE_CXX_FLAGS_INIT "-fno-emulated-tls -isystem ${MINGW_GCC_LIB}/include/c++ -isystem ${MINGW_GCC_LIB}/include/c++/i686-w64-mingw32")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -pthread -L${MINGW_GCC_LIB}")

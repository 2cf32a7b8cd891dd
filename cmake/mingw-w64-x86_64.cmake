# Cross-builds the Windows programs on Linux with mingw-w64 (GCC, POSIX threads) and runs them
# under Wine, so that CTest can run the Windows tests on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LEDGERLY_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LEDGERLY_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEDGERLY_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LEDGERLY_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LEDGERLY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config would hand the host's libraries (libmount, libblkid) to this build.
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")

# A dynamically linked program exits at once under Wine, finding no compiler runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

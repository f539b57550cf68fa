# Cross toolchain for the Windows form: Debian's MinGW-w64 compilers (the
# posix thread model, which std::thread needs) targeting 64-bit Windows.
# ORIHA_WIN_PREFIX names the folder the cross-built libraries are installed in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORIHA_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORIHA_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORIHA_WIN_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${ORIHA_WIN_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${ORIHA_WIN_TRIPLE}-windres)

if(NOT DEFINED ORIHA_WIN_PREFIX)
  set(ORIHA_WIN_PREFIX $ENV{ORIHA_WIN_PREFIX})
endif()
if(NOT ORIHA_WIN_PREFIX)
  message(FATAL_ERROR "ORIHA_WIN_PREFIX: the folder of the cross-built libraries is not set")
endif()
# Try-compile projects get the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORIHA_WIN_PREFIX)

# Libraries and headers only from the prefix and the MinGW sysroot; programs
# (pkg-config, the host-built asset tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ORIHA_WIN_PREFIX} /usr/${ORIHA_WIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the prefix's and the sysroot's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${ORIHA_WIN_PREFIX}/lib/pkgconfig:/usr/${ORIHA_WIN_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The zlib of libz-mingw-w64-dev, linked in (no zlib1.dll to ship).
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

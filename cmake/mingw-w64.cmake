# What both Windows toolchains share. Debian's mingw-w64 with the posix thread model (for
# std::thread in the tests); linked statically, so each .EXE stands alone and imports only
# KERNEL32 and msvcrt. The tests run under Wine: ctest starts each through the emulator
# below, inside the Wine session of tools/wine-session.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# A cache entry, so that ctest and the discovery of the tests before each run find it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_LOADER} CACHE FILEPATH "Runs the Windows programs of the build")

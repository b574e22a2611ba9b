# find_package(Libvterm): libvterm, the terminal emulator through which the console's tests
# read back what the programs drew. Debian's libvterm-dev brings no CMake package of its
# own. Sets Libvterm_FOUND, VTERM_LIBRARY and VTERM_INCLUDE_DIR.
find_library(VTERM_LIBRARY vterm)
find_path(VTERM_INCLUDE_DIR vterm.h)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libvterm REQUIRED_VARS VTERM_LIBRARY VTERM_INCLUDE_DIR)

# Where `cmake --install` puts the application on Linux, as Debian lays out a program: the
# executable `quenvo-auth` in bin/, the module folder `data/` and the QR decoder's helper program
# in a folder of their own under the library folder (lib/x86_64-linux-gnu/quenvo-auth), the
# desktop file, metadata and icons in share/. The executable finds them through the path between
# the two, so the tree works under any prefix. On Windows both stay beside the executable.
include(GNUInstallDirs)

# The application's identifier on the desktop: desktop file, AppStream metadata and icon names.
set(QUENVO_APP_ID pl.quenvo.Auth)
set(QUENVO_EXECUTABLE_NAME quenvo-auth)
set(QUENVO_INSTALL_HELPER_DIR ${CMAKE_INSTALL_LIBDIR}/quenvo-auth)
set(QUENVO_INSTALL_DATA_DIR ${QUENVO_INSTALL_HELPER_DIR}/data)
file(RELATIVE_PATH QUENVO_INSTALLED_DATA_DIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${QUENVO_INSTALL_DATA_DIR})
file(RELATIVE_PATH QUENVO_INSTALLED_HELPER_DIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${QUENVO_INSTALL_HELPER_DIR})
# Whatever the umask of the one who installs: folders as a package has them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

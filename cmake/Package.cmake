# The Debian packages, made by CPack's DEB generator from the install's two
# components: `cpack -G DEB` in a build configured by scripts/package.sh
# (linked dynamically, with Debian's hardening flags), which also checks
# them with lintian.
if(WIN32)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cellora)
set(CPACK_PACKAGE_VENDOR "The Cellora developers")
set(CPACK_PACKAGE_CONTACT "${CELLORA_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
# The Debian revision of the packages, as in packaging/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${cellora_packages})

set(about [=[
Cellora reads the charger state and the battery percentage at start, once a
minute and whenever Refresh is pressed, keeps statistics from its start, and
estimates the standby time and the talk time left, shown in a short report
that each reading rewrites. It reads the battery from the kernel's
power-supply class, writes no files and keeps nothing between runs; only one
copy runs at a time for a user.
]=])
set(CPACK_DEBIAN_CELLORA_PACKAGE_NAME cellora)
set(CPACK_DEBIAN_CELLORA_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CELLORA_DESCRIPTION
"battery-life estimator for handsets and laptops, on a terminal
${about}
This package holds the program on a terminal, where it can also log a report
a minute (cellora), and on a scripted handset with a virtual clock and
battery, for trying estimates and for tests (cellora-sim). The program in a
window is in cellora-gtk.")
set(CPACK_DEBIAN_CELLORA-GTK_PACKAGE_NAME cellora-gtk)
set(CPACK_DEBIAN_CELLORA-GTK_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_CELLORA-GTK_DESCRIPTION
"battery-life estimator for handsets and laptops, in a window
${about}
This package holds the program in a window for desktops and phones
(cellora-gtk), with its launcher entry, icons and AppStream metadata; the
window keeps the size it was given for the next start.")

set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

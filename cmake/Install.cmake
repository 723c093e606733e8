# What `cmake --install` puts where, in the layout GNUInstallDirs gives, in
# two components, one for each Debian package: `cellora`, the terminal
# program and the scripted handset with their manual pages, and
# `cellora-gtk`, the window program with its manual page, launcher entry,
# AppStream metadata and icons in the hicolor theme.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
set(CELLORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(CELLORA_APP_ID io.github.cellora.Cellora)
# Installed folders are never writable by the group, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each program with the component (the package) it goes in.
set(cellora_programs cellora cellora-sim)
set(cellora_components cellora cellora)
if(TARGET cellora-gtk)
  list(APPEND cellora_programs cellora-gtk)
  list(APPEND cellora_components cellora-gtk)
endif()
set(cellora_packages cellora)
if(TARGET cellora-gtk)
  list(APPEND cellora_packages cellora-gtk)
endif()

# The files that name the project's addresses or its version, filled in
# from the one place that holds them (the top-level CMakeLists.txt).
set(configured ${CMAKE_CURRENT_BINARY_DIR}/packaging)
foreach(name copyright changelog ${CELLORA_APP_ID}.metainfo.xml)
  configure_file(${CELLORA_PACKAGING_DIR}/${name} ${configured}/${name} @ONLY)
endforeach()
foreach(name IN LISTS cellora_programs)
  configure_file(${CELLORA_PACKAGING_DIR}/${name}.1 ${configured}/${name}.1 @ONLY)
endforeach()

# Manual pages and the Debian changelog, compressed as Debian installs them
# (-n: no name or time stamp, so the same page gives the same file).
find_program(GZIP gzip REQUIRED)
set(cellora_compressed_files)
foreach(name IN LISTS cellora_programs ITEMS changelog)
  if(name STREQUAL changelog)
    set(source ${configured}/changelog)
    set(copy ${configured}/compressed/changelog.Debian)
  else()
    set(source ${configured}/${name}.1)
    set(copy ${configured}/compressed/${name}.1)
  endif()
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND cellora_compressed_files ${copy}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${cellora_compressed_files})

# A stripped install also drops the compilers' notes, as Debian's own
# stripping does: nothing reads them from an installed program.
find_program(OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
foreach(program component IN ZIP_LISTS cellora_programs cellora_components)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
  install(FILES ${configured}/compressed/${program}.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()

# What only the Debian packages hold (scripts/package.sh sets it): each
# package's copyright, changelog and lintian's overrides, in its own folders.
option(CELLORA_DEBIAN_FILES "Install the Debian changelog and lintian's overrides" OFF)
foreach(package IN LISTS cellora_packages)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${configured}/copyright DESTINATION ${docdir} COMPONENT ${package})
  if(CELLORA_DEBIAN_FILES)
    install(FILES ${configured}/compressed/changelog.Debian.gz DESTINATION ${docdir}
            COMPONENT ${package})
    configure_file(${CELLORA_PACKAGING_DIR}/lintian-overrides
                   ${configured}/lintian/${package} @ONLY)
    install(FILES ${configured}/lintian/${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${package})
  endif()
endforeach()

if(TARGET cellora-gtk)
  install(FILES ${CELLORA_PACKAGING_DIR}/${CELLORA_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT cellora-gtk)
  install(FILES ${configured}/${CELLORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT cellora-gtk)
  # The launcher's icons, the application icon (scalable, and rendered at
  # the theme's fixed sizes) and its symbolic variant, laid out in the
  # hicolor theme by the script that draws the resources' .ico files.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(icons_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
    set(icons_stamp ${icons_dir}/drawn.stamp)
    file(GLOB cellora_icon_pngs ${CMAKE_SOURCE_DIR}/resources/icons/png/*.png)
    add_custom_command(OUTPUT ${icons_stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${icons_dir}/hicolor
      COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/icons/make_icons.py
              --theme ${icons_dir}
      COMMAND ${CMAKE_COMMAND} -E touch ${icons_stamp}
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/make_icons.py
              ${CMAKE_SOURCE_DIR}/resources/icons/${CELLORA_APP_ID}.svg
              ${CMAKE_SOURCE_DIR}/resources/icons/${CELLORA_APP_ID}-symbolic.svg
              ${cellora_icon_pngs}
      VERBATIM)
    add_custom_target(theme_icons ALL DEPENDS ${icons_stamp})
    install(DIRECTORY ${icons_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
            COMPONENT cellora-gtk)
  else()
    message(STATUS "Python 3 not found: the launcher's icons are not drawn or installed")
  endif()
endif()

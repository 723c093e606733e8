# What `cmake --install` puts where, in the layout GNUInstallDirs gives: the
# programs, their manual pages, and for the window program its launcher
# entry, AppStream metadata and icons in the hicolor theme.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
set(CELLORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# Installed folders are never writable by the group, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(cellora_programs cellora cellora-sim)
if(TARGET cellora-gtk)
  list(APPEND cellora_programs cellora-gtk)
endif()
install(TARGETS ${cellora_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the compilers' notes, as Debian's own
# stripping does: nothing reads them from an installed program.
find_program(OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
foreach(program IN LISTS cellora_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# Manual pages and the Debian changelog, compressed as Debian installs them
# (-n: no name or time stamp, so the same page gives the same file).
find_program(GZIP gzip REQUIRED)
set(cellora_compressed)
foreach(page IN LISTS cellora_programs)
  list(APPEND cellora_compressed ${page}.1)
endforeach()
list(APPEND cellora_compressed changelog)
set(cellora_compressed_files)
foreach(name IN LISTS cellora_compressed)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${CELLORA_PACKAGING_DIR}/${name} ${copy}
    COMMAND ${GZIP} -9nf ${copy}
    DEPENDS ${CELLORA_PACKAGING_DIR}/${name}
    VERBATIM)
  list(APPEND cellora_compressed_files ${out})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${cellora_compressed_files})
foreach(page IN LISTS cellora_programs)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${page}.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CELLORA_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What only the Debian package holds (scripts/package.sh sets it).
option(CELLORA_DEBIAN_FILES "Install the Debian changelog and lintian's overrides" OFF)
if(CELLORA_DEBIAN_FILES)
  install(FILES ${CELLORA_PACKAGING_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME cellora)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian.gz)
endif()

if(TARGET cellora-gtk)
  set(CELLORA_APP_ID io.github.cellora.Cellora)
  install(FILES ${CELLORA_PACKAGING_DIR}/${CELLORA_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CELLORA_PACKAGING_DIR}/${CELLORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The launcher's icons, drawn by the script that draws the resources' .ico
  # files, so that the launcher shows the window's and the Windows build's
  # picture.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(icons_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
    set(icons_stamp ${icons_dir}/drawn.stamp)
    add_custom_command(OUTPUT ${icons_stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${icons_dir}/hicolor
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/icons/make_icons.py
              --theme ${icons_dir}
      COMMAND ${CMAKE_COMMAND} -E touch ${icons_stamp}
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/make_icons.py
      VERBATIM)
    add_custom_target(theme_icons ALL DEPENDS ${icons_stamp})
    install(DIRECTORY ${icons_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  else()
    message(STATUS "Python 3 not found: the launcher's icons are not drawn or installed")
  endif()
endif()

# The version is the project's (project(VERSION) in the top-level
# CMakeLists.txt): the hosts' --version and the manual pages are made from
# it.  What the build cannot make from it is checked against it as it is
# configured: the program's own title and report line, which are its
# resources' text, and the newest entries of the Debian changelog and of
# the AppStream releases, which are written by hand at each release.
set(version_checks
  shell/winmain.cpp "TEXT(\"Cellora ${PROJECT_VERSION}\")"
  estimator/report.cpp "TEXT(\"Cellora ${PROJECT_VERSION}, free to share\")"
  packaging/changelog "cellora (${PROJECT_VERSION}-"
  packaging/io.github.cellora.Cellora.metainfo.xml "<release version=\"${PROJECT_VERSION}\"")
while(version_checks)
  list(POP_FRONT version_checks file want)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
  file(READ ${PROJECT_SOURCE_DIR}/${file} text)
  if(file MATCHES "changelog$|metainfo")
    # The newest entry is the first.
    string(REGEX MATCH "cellora \\([^)]*\\)|<release version=\"[^\"]*\"" text "${text}")
  endif()
  string(FIND "${text}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${file} does not give the project's version ${PROJECT_VERSION} "
                        "(looked for ${want}): the two must change together")
  endif()
endwhile()

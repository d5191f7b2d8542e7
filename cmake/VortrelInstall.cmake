# What `cmake --install` puts where, and the Debian package CPack makes of it (cpack -G DEB):
#   bin/                       chaoplot, chain2d, string1d, vortrel-lab
#   lib/vortrel/               the window module, found from the binaries' own folder (for
#                              /usr, lib/<multiarch triplet>/vortrel/)
#   share/man/man1/            their manual pages, made at build time from the options' table
#                              (vortrel-lab's from its own)
#   share/bash-completion/     the completion of their options, from the same tables
#   share/applications/, share/icons/hicolor/, share/metainfo/   the desktop's entries
#   share/doc/vortrel/         the guide and the Lab's chapter with their pictures, the
#                              copyright and the changelog
#   share/vortrel/web/         the page's site, when one has been built (VORTREL_WEB_SITE)
# The fonts the machine shows are compiled into the binaries: nothing else is read at run time.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(VORTREL_PACKAGING ${VORTREL_ROOT}/packaging)
set(VORTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vortrel)

# The manual pages, the completion and the desktop entries, from the tables the programs'
# --help is made from.
add_executable(vortrel-manuals ${VORTREL_ROOT}/host/main_manuals.cpp)
target_link_libraries(vortrel-manuals PRIVATE host)
set(VORTREL_MANUALS_DIR ${CMAKE_BINARY_DIR}/manuals)
# The pages' date is the build's unless SOURCE_DATE_EPOCH fixes it (a reproducible package).
string(TIMESTAMP VORTREL_MANUALS_DATE "%Y-%m-%d" UTC)
find_program(VORTREL_GZIP gzip REQUIRED)
set(VORTREL_MANUALS_OUTPUTS ${VORTREL_MANUALS_DIR}/vortrel.bash)
set(VORTREL_MANUALS_GZIPPED)
foreach(program chaoplot chain2d string1d)
  list(APPEND VORTREL_MANUALS_OUTPUTS ${VORTREL_MANUALS_DIR}/${program}.1
              ${VORTREL_MANUALS_DIR}/org.vortrel.${program}.desktop)
  list(APPEND VORTREL_MANUALS_GZIPPED ${VORTREL_MANUALS_DIR}/${program}.1.gz)
endforeach()
add_custom_command(
  OUTPUT ${VORTREL_MANUALS_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORTREL_MANUALS_DIR}
  COMMAND vortrel-manuals ${VORTREL_MANUALS_DIR} ${VORTREL_MANUALS_DATE} ${PROJECT_VERSION}
          ${CMAKE_INSTALL_PREFIX}/${VORTREL_INSTALL_MODULE_DIR}/vortrel-window${CMAKE_SHARED_MODULE_SUFFIX}
          ${CMAKE_INSTALL_FULL_DATADIR}/doc/vortrel/guide.md
  DEPENDS vortrel-manuals
  COMMENT "Making the manual pages, the bash completion and the desktop entries")
# Compressed as Debian keeps them, without a name or time stamp in the gzip header.
foreach(page ${VORTREL_MANUALS_GZIPPED})
  string(REGEX REPLACE "\\.gz$" "" source ${page})
  add_custom_command(OUTPUT ${page}
                     COMMAND ${VORTREL_GZIP} -9nf -k ${source}
                     DEPENDS ${source})
endforeach()
# vortrel-lab's page and completion, from its own table of options (lab/manual.cpp).
set(VORTREL_LAB_MANUALS ${VORTREL_MANUALS_DIR}/vortrel-lab.1 ${VORTREL_MANUALS_DIR}/vortrel-lab.bash)
add_custom_command(
  OUTPUT ${VORTREL_LAB_MANUALS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORTREL_MANUALS_DIR}
  COMMAND vortrel-lab-manual ${VORTREL_MANUALS_DIR} ${VORTREL_MANUALS_DATE} ${PROJECT_VERSION}
          ${CMAKE_INSTALL_FULL_DATADIR}/doc/vortrel/lab.md
  DEPENDS vortrel-lab-manual
  COMMENT "Making vortrel-lab's manual page and bash completion")
list(APPEND VORTREL_MANUALS_GZIPPED ${VORTREL_MANUALS_DIR}/vortrel-lab.1.gz)
add_custom_command(OUTPUT ${VORTREL_MANUALS_DIR}/vortrel-lab.1.gz
                   COMMAND ${VORTREL_GZIP} -9nf -k ${VORTREL_MANUALS_DIR}/vortrel-lab.1
                   DEPENDS ${VORTREL_MANUALS_DIR}/vortrel-lab.1)
add_custom_target(manuals ALL DEPENDS ${VORTREL_MANUALS_OUTPUTS} ${VORTREL_LAB_MANUALS}
                                      ${VORTREL_MANUALS_GZIPPED})

install(TARGETS chaoplot chain2d string1d vortrel-lab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VORTREL_WINDOW)
  install(TARGETS vortrel-window LIBRARY DESTINATION ${VORTREL_INSTALL_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${VORTREL_MANUALS_GZIPPED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VORTREL_MANUALS_DIR}/vortrel-lab.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vortrel-lab)
foreach(program chaoplot chain2d string1d)
  # bash-completion loads a command's completion from the file named after it.
  install(FILES ${VORTREL_MANUALS_DIR}/vortrel.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  install(FILES ${VORTREL_MANUALS_DIR}/org.vortrel.${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 48 128 256)
    install(FILES ${VORTREL_PACKAGING}/icons/${size}/org.vortrel.${program}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${VORTREL_PACKAGING}/icons/scalable/org.vortrel.${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
install(FILES ${VORTREL_PACKAGING}/org.vortrel.vortrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${VORTREL_ROOT}/docs/guide.md ${VORTREL_ROOT}/docs/lab.md
              ${VORTREL_PACKAGING}/copyright
        DESTINATION ${VORTREL_DOC_DIR})
# The Lab's pictures at the check's small size are the test's, not the reader's.
install(DIRECTORY ${VORTREL_ROOT}/docs/pictures DESTINATION ${VORTREL_DOC_DIR}
        PATTERN lab_check EXCLUDE)
# The guide's pictures of the web page on a phone, a tablet and a laptop.
install(DIRECTORY ${VORTREL_ROOT}/docs/page-pictures DESTINATION ${VORTREL_DOC_DIR})
set(VORTREL_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${VORTREL_CHANGELOG_GZ}
                   COMMAND ${VORTREL_GZIP} -9n -c ${VORTREL_PACKAGING}/changelog
                           > ${VORTREL_CHANGELOG_GZ}
                   DEPENDS ${VORTREL_PACKAGING}/changelog)
add_custom_target(changelog ALL DEPENDS ${VORTREL_CHANGELOG_GZ})
install(FILES ${VORTREL_CHANGELOG_GZ} DESTINATION ${VORTREL_DOC_DIR})

# The page's site, built apart with Emscripten (make web); left out when there is none.
set(VORTREL_WEB_SITE ${VORTREL_ROOT}/build-web CACHE PATH "The page's built site to install")
# Looked for at install time, so that a site built after the tree was configured goes in too.
install(DIRECTORY ${VORTREL_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vortrel/web OPTIONAL)

# The Debian package: its dependencies from the libraries the binaries and the window module
# link (dpkg-shlibdeps), never written by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vortrel developers <vortrel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics programs on an emulated DOS PC")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Three small physics programs run on an emulated PC of their own (BIOS, DOS\n"
  "console, VGA and mouse driver), shown in an SDL2 window or run headless with\n"
  "scripted keys and mouse:\n"
  " chaoplot: a driven, damped particle in a cubic or quartic well, with its\n"
  "   graphs, phase space, Poincare sections and bifurcation diagrams;\n"
  " chain2d: an elastic chain in the plane, its ends dragged by the mouse;\n"
  " string1d: a string moving up and down, its left end on the mouse.\n"
  "With them comes vortrel-lab, chaoplot's well as a command-line research\n"
  "instrument: orbit diagrams, Poincare sections, Lyapunov planes and basins\n"
  "at any resolution, on every core, with the same bytes for any thread count.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

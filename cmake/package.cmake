# Installing for desktops, and the Debian package. `cmake --install` puts
# the demo's launcher tarvel-demo, its desktop entry and icon, the manual
# pages and the package's copyright and changelog beside the binaries and
# the demo game; `cpack -G DEB` in the build directory makes a .deb of the
# same files for /usr.

set(tarvel_pkg_src ${CMAKE_SOURCE_DIR}/cmake/package)
set(tarvel_pkg_out ${CMAKE_BINARY_DIR}/package)
set(TARVEL_PACKAGE_MAINTAINER "tarvel developers <tarvel@tarvel.invalid>")
# The changelog's date: the build's (SOURCE_DATE_EPOCH when set, for
# reproducible packages).
string(TIMESTAMP TARVEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${tarvel_pkg_src}/changelog.in ${tarvel_pkg_out}/changelog @ONLY)
# The launcher finds the engine and the demo from its own place: it is a
# game, so it goes to games/ (Debian's place for them), the engine to bin/.
configure_file(${tarvel_pkg_src}/tarvel-demo.in ${tarvel_pkg_out}/tarvel-demo @ONLY)

# Manual pages and the changelog, compressed as Debian wants them: gzip -9
# without the file's name and time.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(tarvel_pkg_gz)
foreach(src ${CMAKE_SOURCE_DIR}/docs/man/tarvel.6 ${CMAKE_SOURCE_DIR}/docs/man/tarvel-demo.6
            ${CMAKE_SOURCE_DIR}/docs/man/tarvelkit.1 ${tarvel_pkg_out}/changelog)
  get_filename_component(name ${src} NAME)
  set(gz ${tarvel_pkg_out}/gz/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${tarvel_pkg_out}/gz/${name}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${tarvel_pkg_out}/gz/${name}
    DEPENDS ${src}
    COMMENT "Compressing ${name}")
  list(APPEND tarvel_pkg_gz ${gz})
endforeach()
add_custom_target(tarvel_package_files ALL DEPENDS ${tarvel_pkg_gz})

install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target tarvel_package_files
                              RESULT_VARIABLE tarvel_pkg_status)
              if(NOT tarvel_pkg_status EQUAL 0)
                message(FATAL_ERROR \"compressing the manual pages failed\")
              endif()")
install(PROGRAMS ${tarvel_pkg_out}/tarvel-demo DESTINATION games)
install(FILES ${tarvel_pkg_src}/tarvel-demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarvel_pkg_src}/tarvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${tarvel_pkg_out}/gz/tarvel.6.gz ${tarvel_pkg_out}/gz/tarvel-demo.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${tarvel_pkg_out}/gz/tarvelkit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tarvel_pkg_src}/copyright ${tarvel_pkg_out}/gz/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "engine for first-person point-and-click adventure games")
# CPack puts the summary first; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tarvel plays adventure games made of place scripts with hot spots,
dialogues, pictures, videos, sounds and items, at 640 x 480 in a window or
full screen, with an in-game PDA for saved games, settings, items, mail and
notes. tarvelkit builds fonts and videos, packs and checks game data. The
demo game, The Tarvel, a spaceport at dusk, is started with tarvel-demo or
from the desktop.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

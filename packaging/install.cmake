# What `cmake --install` puts in place besides the programs, and the Debian package CPack makes of it.
include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-tq740.rules DESTINATION lib/udev/rules.d)
if(TQ740_BUILD_UI)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.tq740.TQ740.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.tq740.TQ740.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tq740.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 48 256)
        install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tq740-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tq740.png)
    endforeach()
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/man/tq740.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tq740-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tq740.xml)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/man/tq740-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/tq740-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# cpack -G DEB (from the build folder): tq740_<version>_<arch>.deb for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tq740)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "TQ-740 companion program developers <tq740@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the TQ-740 USB Type-C / USB PD tester")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Desktop companion of the TQ-740 USB Type-C / USB PD tester\nLive readings, CC-line captures decoded to USB PD messages, PD sink control,\ncapture files, history and favourites, instrument maintenance; tq740-cli\ndecodes captures in scripts.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds them, plus what they load or show at run time
# (the faces the window is laid out with, the icon theme the icon goes into; xdg-open shows the help
# page and the download page).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN TQ740_FONT_PACKAGES ", " font_depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, ${font_depends}, shared-mime-info, hicolor-icon-theme, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, man-db")
include(CPack)

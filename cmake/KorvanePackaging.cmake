# Installation and the Debian package (scripts/package runs CPack with the DEB generator).
#
# The package holds the console, the demo server, a desktop entry and the application icons; its
# dependencies come from the programs' shared libraries (dpkg-shlibdeps), plus the Qt Quick modules,
# Qt plugins and GStreamer plugins that are loaded at run time and so cannot be found that way.
include(GNUInstallDirs)

# `install` (and CPack) must not build everything, tests and benchmarks included: scripts/package
# builds the two programs it packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS korvaneteam korvaneteam-demo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file("${CMAKE_CURRENT_LIST_DIR}/packaging/korvaneteam.desktop.in"
  "${CMAKE_BINARY_DIR}/packaging/${KORVANE_APP_ID}.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${KORVANE_APP_ID}.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(icon IN ITEMS "32x32:korvaneteam-32.png" "128x128:korvaneteam-128.png" "256x256:korvaneteam-128@2x.png")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 size)
  list(GET parts 1 file)
  install(FILES "${CMAKE_SOURCE_DIR}/shell/icons/${file}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME ${KORVANE_APP_ID}.png)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/shell/icons/korvaneteam.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${KORVANE_APP_ID}.svg)

# Debian's documentation files: the copyright file and a compressed changelog.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/korvaneteam)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/packaging/copyright" DESTINATION ${doc_dir})
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${CMAKE_BINARY_DIR}/packaging/changelog"
  "korvaneteam (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- KorvaneTeam developers <packages@korvaneteam.example>  ${changelog_date}\n")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog")
add_custom_target(korvane_package_docs DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_dependencies(korvaneteam korvane_package_docs)
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvaneteam)
set(CPACK_PACKAGE_VENDOR "KorvaneTeam")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KORVANE_TAGLINE}")
set(CPACK_PACKAGE_DESCRIPTION "A desktop console with which an organisation's administrators watch
and manage employee workstations: live screens, the media archive,
violations and policies. It includes a demo server that plays the
organisation's server and its agents on this computer (korvaneteam --demo).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KorvaneTeam developers <packages@korvaneteam.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, qml6-module-qtqml-workerscript, \
qml6-module-qtqml-models, qml6-module-qtmultimedia, qml6-module-qtquick-shapes, qml6-module-qt-labs-platform, \
qml6-module-qtcore, qml6-module-qtwebengine, qml6-module-qtwebchannel, qt6-qpa-plugins, qt6-image-formats-plugins, \
libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-nice, \
gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
include(CPack)

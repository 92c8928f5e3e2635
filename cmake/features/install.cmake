# `cmake --install`: the program, its web process extension, the desktop entry, the icons in
# the hicolor theme and the AppStream metainfo, in the standard places under the prefix.
include(GNUInstallDirs)

set(MIREVO_APP_ID org.mirevo.Mirevo)
set(MIREVO_WEBEXT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/mirevo/webext)
# The program looks for its extension next to itself (the build folder), then at the same
# place relative to itself as installed (a prefix that was moved still works), then at the
# folder this build was configured for.
file(RELATIVE_PATH MIREVO_WEBEXT_FROM_BINDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${MIREVO_WEBEXT_INSTALL_DIR})
target_compile_definitions(mirevo PRIVATE MIREVO_WEBEXT_FROM_BINDIR="${MIREVO_WEBEXT_FROM_BINDIR}"
                                          MIREVO_WEBEXT_INSTALL_DIR="${CMAKE_INSTALL_FULL_LIBDIR}/mirevo/webext")

install(TARGETS mirevo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS mirevo_webext LIBRARY DESTINATION ${MIREVO_WEBEXT_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${MIREVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${MIREVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${MIREVO_APP_ID}.png)
endforeach()

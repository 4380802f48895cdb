# Installation layout and the Debian package (scripts/package runs cpack on it).
#   /usr/bin/vesk, /usr/bin/streamtap
#   /usr/lib/vesk/liblsl.so.2        the LSL library, found through the programs' run path
#   /usr/share/vesk/demo             the demo study's sources (--create-demo)
#   /usr/share/applications, icons   desktop entry and icon
#   /usr/share/doc/vesk              README, guides and the LSL library's licence
include(GNUInstallDirs)
set(VESK_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vesk)
set(VESK_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vesk)

install(TARGETS vesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set_target_properties(vesk PROPERTIES INSTALL_RPATH "$ORIGIN/../${VESK_PRIVATE_LIBDIR}")
if(TARGET streamtap)
  install(TARGETS streamtap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_target_properties(streamtap PROPERTIES INSTALL_RPATH "$ORIGIN/../${VESK_PRIVATE_LIBDIR}")
endif()
if(LSL_LIBRARY AND EXISTS "${LSL_LIBRARY}")
  install(FILES ${LSL_LIBRARY} DESTINATION ${VESK_PRIVATE_LIBDIR} RENAME liblsl.so.2)
  get_filename_component(lsl_lib_dir "${LSL_LIBRARY}" DIRECTORY)
  if(EXISTS "${lsl_lib_dir}/../../../mne_lsl-1.14.0.dist-info/licenses/LICENSE")
    set(lsl_wheel_licence "${lsl_lib_dir}/../../../mne_lsl-1.14.0.dist-info/licenses/LICENSE")
  else()
    file(GLOB lsl_wheel_licence "${lsl_lib_dir}/../../../mne_lsl-*.dist-info/licenses/LICENSE")
  endif()
  install(FILES packaging/liblsl-licence.txt DESTINATION ${VESK_DOCDIR})
  if(lsl_wheel_licence)
    install(FILES ${lsl_wheel_licence} DESTINATION ${VESK_DOCDIR} RENAME wheel-LICENSE)
  endif()
endif()
install(DIRECTORY assets/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vesk/demo)
install(FILES packaging/vesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/vesk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB vesk_guides docs/*-guide.md)
install(FILES README.md ${vesk_guides} DESTINATION ${VESK_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VENDOR "VESK developers")
set(CPACK_PACKAGE_CONTACT "VESK developers <vesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Computerised cognitive training and assessment for research studies")
set(CPACK_PACKAGE_DESCRIPTION
    "VESK runs cognitive-training and assessment programmes: participants sign in, a hub leads them "
    "through the sessions of reaction-time tasks, every trial is kept in an encrypted study database "
    "and leaves as an encrypted export. streamtap records or publishes Lab Streaming Layer streams.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shipped LSL library resolves the programs' own dependency on it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VESK_PRIVATE_LIBDIR})
# Loaded at run time, so not found by the library scan: the display, media and image plug-ins, fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "putty-tools, openssh-client, gstreamer1.0-libav")
include(CPack)

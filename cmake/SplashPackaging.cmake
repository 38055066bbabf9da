# Release files through CPack: the greeting as a Windows zip, a Linux .tar.gz and a Linux
# .deb, named with the project's version, or for a branded build with the product's name
# and version. Only the "greeting" component goes in; the toolkit is installed with
# cmake --install. Commands in README.md (cpack presets).
set(CPACK_PACKAGE_DESCRIPTION
    "Blanks the screen with a black topmost backdrop, shows a tall picture in a bordered window at nine tenths of the screen height, plays a short sound to its end and exits.")
if(SPLASH_BRANDED)
  set(CPACK_PACKAGE_NAME ${SPLASH_RELEASE_NAME})
  set(CPACK_PACKAGE_VENDOR "${SPLASH_BRAND_COMPANY}")
  set(CPACK_PACKAGE_VERSION ${SPLASH_RELEASE_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${SPLASH_BRAND_DESCRIPTION}")
  set(maintainer "${SPLASH_BRAND_COMPANY}")
  if(NOT SPLASH_EMAIL STREQUAL "")
    string(APPEND maintainer " <${SPLASH_EMAIL}>")
  elseif(NOT SPLASH_WINDOWS)
    message(WARNING "SPLASH_EMAIL is not set: the .deb's Maintainer field will have no address")
  endif()
else()
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VENDOR "The Splash Project")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A start-up greeting: a picture on a black screen while a short sound plays")
  set(maintainer "The Splash Project <splash@example.org>")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT DEFINED SPLASH_GREETING_README)
  set(SPLASH_GREETING_README ${PROJECT_SOURCE_DIR}/README.md)
endif()
set(CPACK_RESOURCE_FILE_README ${SPLASH_GREETING_README})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};greeting;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)

if(SPLASH_WINDOWS)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})

  set(CPACK_DEBIAN_PACKAGE_NAME ${SPLASH_DEB_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # dpkg-shlibdeps finds what the binary links (the C and C++ runtimes); SDL2 is loaded
  # at run time for the display and the sound, libpng for the screen captures, so they
  # are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpng16-16")
  # Both would install /usr/bin/splash.
  if(program_name STREQUAL "splash")
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS splash)
  endif()
endif()

include(CPack)

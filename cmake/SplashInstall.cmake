# Install rules, in two components. "greeting": the program with its README and licence
# (on Linux also its desktop entry and icon), what the release files carry. "toolkit":
# dib.h and the static library (on Linux with the layer it runs on), a CMake package giving the imported target SplashDib::dib, and a
# pkg-config file "splashdib", so that other programs can build against it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Debian's archive has an unrelated package named "splash" (an astronomy tool of a later
# version, which apt would offer as an upgrade of ours): the Linux package is named apart.
# A build with a product or company of its own is named after the product throughout:
# the program file, the packages, the desktop entry and the documents' folder.
if(SPLASH_BRANDED)
  set(SPLASH_DEB_NAME ${SPLASH_RELEASE_NAME})
  set(program_name ${SPLASH_PROGRAM_NAME})
else()
  set(SPLASH_DEB_NAME splash-greeting)
  set(program_name splash)
endif()

# Programs go to bin/ on both targets; on Windows the documents stay at the top, where
# the user who unpacks the zip sees them first.
set(SPLASH_GREETING_DIR ${CMAKE_INSTALL_BINDIR})
if(SPLASH_WINDOWS)
  set(SPLASH_GREETING_DOC_DIR .)
else()
  set(SPLASH_GREETING_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${SPLASH_DEB_NAME})
endif()
set(SPLASH_DIB_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/splashdib)
set(SPLASH_DIB_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/SplashDib)

# The user's own documents for a branded build: a short readme for whoever runs the
# program (the project's README is for developers), and the licence.
function(splash_user_readme out)
  string(LENGTH "${SPLASH_BRAND_PRODUCT} ${SPLASH_RELEASE_VERSION}" title_length)
  string(REPEAT "=" ${title_length} readme_rule)
  set(exe ${program_name}${CMAKE_EXECUTABLE_SUFFIX})
  if(SPLASH_WINDOWS)
    set(readme_run "  Unpack the zip anywhere and run bin\\${exe}. It is one 32-bit program that\n"
                   "  needs nothing beyond Windows itself.")
  else()
    set(readme_run "  From the .deb: sudo apt install ./${SPLASH_DEB_NAME}_${SPLASH_RELEASE_VERSION}_<arch>.deb, then run\n"
                   "  ${exe} or choose \"${SPLASH_BRAND_PRODUCT}\" in the desktop's menu. From the .tar.gz: unpack it\n"
                   "  and run bin/${exe} (it needs SDL2 2.0 and libpng 1.6 from the system).")
  endif()
  string(JOIN "" readme_run ${readme_run})
  set(readme_contact "")
  if(NOT SPLASH_EMAIL STREQUAL "")
    set(readme_contact "\nContact\n  ${SPLASH_EMAIL}\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/user-readme.txt.in ${out} @ONLY)
endfunction()

if(TARGET splash)
  if(SPLASH_BRANDED)
    set(exe ${program_name}${CMAKE_EXECUTABLE_SUFFIX})
    install(PROGRAMS $<TARGET_FILE:splash> DESTINATION ${SPLASH_GREETING_DIR} RENAME ${exe} COMPONENT greeting)
    # Stripped like a target when the install asks for it (CPack does).
    if(CMAKE_STRIP)
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SPLASH_GREETING_DIR}/${exe}\")
      endif()" COMPONENT greeting)
    endif()
    splash_user_readme(${CMAKE_BINARY_DIR}/README.txt)
    set(SPLASH_GREETING_README ${CMAKE_BINARY_DIR}/README.txt)
  else()
    install(TARGETS splash RUNTIME DESTINATION ${SPLASH_GREETING_DIR} COMPONENT greeting)
    set(SPLASH_GREETING_README ${PROJECT_SOURCE_DIR}/README.md)
  endif()
  install(FILES ${SPLASH_GREETING_README} ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${SPLASH_GREETING_DOC_DIR} COMPONENT greeting)
  if(NOT SPLASH_WINDOWS)
    # The desktop entry, with the program's own icon at its true size.
    if(SPLASH_BRANDED)
      set(desktop_name "${SPLASH_BRAND_PRODUCT}")
      set(desktop_comment "${SPLASH_BRAND_DESCRIPTION}")
    else()
      set(desktop_name Splash)
      set(desktop_comment "A start-up greeting: a picture on a black screen while a short sound plays")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/splash.desktop.in ${CMAKE_BINARY_DIR}/${program_name}.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/${program_name}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT greeting)
    if(TARGET splashconv)
      set(icon_side 32)  # the shipped icon's one image
      if(NOT SPLASH_ICON STREQUAL "")
        set(icon_side 256)
      endif()
      set(desktop_icon ${CMAKE_BINARY_DIR}/desktop-icon/${program_name}.png)
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/desktop-icon)
      add_custom_command(OUTPUT ${desktop_icon}
        COMMAND $<TARGET_FILE:splashconv> icon-png ${SPLASH_ASSET_DIR}/splash.ico ${desktop_icon}
        DEPENDS ${SPLASH_ASSET_DIR}/splash.ico splashconv splash_assets
        COMMENT "The desktop entry's icon")
      add_custom_target(splash_desktop_icon ALL DEPENDS ${desktop_icon})
      install(FILES ${desktop_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_side}x${icon_side}/apps
              COMPONENT greeting)
    endif()
    # Debian keeps a package's licence in its doc folder, under this name and format.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
    string(STRIP "${license_text}" license_text)
    string(REPLACE "\n" "\n " license_text "${license_text}")
    string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${SPLASH_GREETING_DOC_DIR} COMPONENT greeting)
  endif()
endif()

# The toolkit. Installed archives carry the project's name, so that a shared prefix holds
# no bare libdib.a.
set(toolkit_targets dib)
set_target_properties(dib PROPERTIES OUTPUT_NAME splashdib)
install(FILES ${PROJECT_SOURCE_DIR}/dib/dib.h DESTINATION ${SPLASH_DIB_INCLUDE_DIR} COMPONENT toolkit)
if(NOT SPLASH_WINDOWS)
  # dib.h includes <windows.h>: on Linux that is the layer's, kept beside dib.h rather
  # than in the prefix's own include folder.
  list(APPEND toolkit_targets winlayer)
  set_target_properties(winlayer PROPERTIES OUTPUT_NAME splashwinlayer)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/winlayer/include/
          DESTINATION ${SPLASH_DIB_INCLUDE_DIR}/winlayer COMPONENT toolkit)
endif()
install(TARGETS ${toolkit_targets} EXPORT SplashDibTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT toolkit)
install(EXPORT SplashDibTargets NAMESPACE SplashDib:: DESTINATION ${SPLASH_DIB_CONFIG_DIR} COMPONENT toolkit)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/splashdib COMPONENT toolkit)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SplashDibConfig.cmake.in
  ${CMAKE_BINARY_DIR}/SplashDibConfig.cmake INSTALL_DESTINATION ${SPLASH_DIB_CONFIG_DIR})
# The version check also refuses a package built for another platform, naming both in
# the version find_package reports for a candidate it did not accept.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SplashDibConfigVersion.basic.cmake
  COMPATIBILITY SameMajorVersion)
file(READ ${CMAKE_BINARY_DIR}/SplashDibConfigVersion.basic.cmake version_check)
if(SPLASH_WINDOWS)
  set(built_for "32-bit Windows")
else()
  set(built_for "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")
endif()
string(APPEND version_check "
# Built for one platform: a consumer for another is told which.
set(_splashdib_for_windows ${SPLASH_WINDOWS})
if((_splashdib_for_windows AND NOT WIN32) OR (NOT _splashdib_for_windows AND WIN32))
  if(WIN32)
    set(_splashdib_wanted \"Windows\")
  else()
    set(_splashdib_wanted \"\${CMAKE_SYSTEM_NAME}\")
  endif()
  set(PACKAGE_VERSION \"\${PACKAGE_VERSION}, built for ${built_for}, not for \${_splashdib_wanted}\")
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
")
file(WRITE ${CMAKE_BINARY_DIR}/SplashDibConfigVersion.cmake "${version_check}")
install(FILES ${CMAKE_BINARY_DIR}/SplashDibConfig.cmake ${CMAKE_BINARY_DIR}/SplashDibConfigVersion.cmake
        DESTINATION ${SPLASH_DIB_CONFIG_DIR} COMPONENT toolkit)
if(SPLASH_WINDOWS)
  # The cross toolchain a consumer builds with, beside the package it finds.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-i686-mingw.cmake DESTINATION ${SPLASH_DIB_CONFIG_DIR}
          COMPONENT toolkit)
endif()

# The pkg-config file states the same link dependencies as the CMake targets, read from
# them: the layer on Linux, the system libraries on Windows.
set(pc_libs -lsplashdib)
set(pc_requires)
foreach(target ${toolkit_targets})
  get_target_property(dependencies ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dependency ${dependencies})
    if(dependency STREQUAL "winlayer")
      list(APPEND pc_libs -lsplashwinlayer)
    elseif(NOT TARGET ${dependency})
      list(APPEND pc_libs -l${dependency})
    else()
      message(FATAL_ERROR "splashdib.pc: no pkg-config form for the dependency ${dependency}")
    endif()
  endforeach()
endforeach()
set(pc_cflags "-I\${includedir}/splashdib")
if(NOT SPLASH_WINDOWS)
  string(APPEND pc_cflags " -I\${includedir}/splashdib/winlayer")
endif()
list(JOIN pc_libs " " pc_libs)
list(JOIN pc_requires " " pc_requires)
# Relocatable: the prefix is found from the file's own place.
file(RELATIVE_PATH pc_prefix /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" pc_prefix "${pc_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/splashdib.pc.in ${CMAKE_BINARY_DIR}/splashdib.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/splashdib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT toolkit)

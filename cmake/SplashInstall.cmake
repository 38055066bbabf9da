# Install rules, in two components. "greeting": the program with its README and licence,
# what the release files carry. "toolkit": dib.h and the static library (on Linux with the
# layer it runs on), a CMake package giving the imported target SplashDib::dib, and a
# pkg-config file "splashdib", so that other programs can build against it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Debian's archive has an unrelated package named "splash" (an astronomy tool of a later
# version, which apt would offer as an upgrade of ours): the Linux package is named apart.
set(SPLASH_DEB_NAME splash-greeting)

if(SPLASH_WINDOWS)
  # The zip holds splash.exe with its README and licence side by side.
  set(SPLASH_GREETING_DIR .)
  set(SPLASH_GREETING_DOC_DIR .)
else()
  set(SPLASH_GREETING_DIR ${CMAKE_INSTALL_BINDIR})
  set(SPLASH_GREETING_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${SPLASH_DEB_NAME})
endif()
set(SPLASH_DIB_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/splashdib)
set(SPLASH_DIB_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/SplashDib)

if(TARGET splash)
  install(TARGETS splash RUNTIME DESTINATION ${SPLASH_GREETING_DIR} COMPONENT greeting)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${SPLASH_GREETING_DOC_DIR} COMPONENT greeting)
  if(NOT SPLASH_WINDOWS)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/splash.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT greeting)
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
# The version check also refuses a package built for another pointer size.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SplashDibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/SplashDibConfig.cmake ${CMAKE_BINARY_DIR}/SplashDibConfigVersion.cmake
        DESTINATION ${SPLASH_DIB_CONFIG_DIR} COMPONENT toolkit)

# The pkg-config file states the same link dependencies as the CMake targets, read from
# them: the layer (with libpng through pkg-config) on Linux, the system libraries on Windows.
set(pc_libs -lsplashdib)
set(pc_requires)
foreach(target ${toolkit_targets})
  get_target_property(dependencies ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dependency ${dependencies})
    if(dependency STREQUAL "winlayer")
      list(APPEND pc_libs -lsplashwinlayer)
    elseif(dependency STREQUAL "PNG::PNG")
      list(APPEND pc_requires libpng)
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

# A greeting of one's own: checks the settings, then has splashconv convert the picture,
# sound and icon into ${custom} and writes the version header there. Included by
# res/CMakeLists.txt; what is not set is copied from res/ so that the folder holds the
# whole set the build embeds. A bad setting stops the configure step with one message.

function(splash_setting_error setting what)
  message(FATAL_ERROR "${setting}=\"${${setting}}\": ${what}")
endfunction()

# The converter runs on the build machine. In a cross build it comes from a native
# build of the tools of its own, inside this build folder.
if(SPLASH_WINDOWS)
  include(ExternalProject)
  set(host_tools ${CMAKE_BINARY_DIR}/host-tools)
  set(converter ${host_tools}/tools/splashconv)
  ExternalProject_Add(splash_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_tools}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSPLASH_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools} --target splashconv
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${converter})
  set(converter_target splash_host_tools)
else()
  set(converter $<TARGET_FILE:splashconv>)
  set(converter_target splashconv)
endif()

set(picture_options)
if(NOT SPLASH_PICTURE_FIT MATCHES "^(crop|pad)$")
  splash_setting_error(SPLASH_PICTURE_FIT "must be crop or pad")
endif()
if(NOT SPLASH_PICTURE_BACKGROUND MATCHES "^#?[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
  splash_setting_error(SPLASH_PICTURE_BACKGROUND "must be a colour as RRGGBB")
endif()
set(picture_options --fit ${SPLASH_PICTURE_FIT} --background ${SPLASH_PICTURE_BACKGROUND})

# setting, job, file in the set
foreach(asset "SPLASH_PICTURE;picture;picture.bmp" "SPLASH_SOUND;sound;sound.wav" "SPLASH_ICON;icon;splash.ico")
  list(GET asset 0 setting)
  list(GET asset 1 job)
  list(GET asset 2 name)
  set(output ${custom}/${name})
  if("${${setting}}" STREQUAL "")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${name} ${output} COPYONLY)
    list(APPEND custom_files ${output})
    continue()
  endif()
  get_filename_component(input "${${setting}}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  if(NOT EXISTS "${input}" OR IS_DIRECTORY "${input}")
    splash_setting_error(${setting} "no such file")
  endif()
  set(options)
  if(job STREQUAL "picture")
    set(options ${picture_options})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${converter} ${job} ${input} ${output} ${options}
    DEPENDS ${input} ${converter_target}
    COMMENT "Converting ${setting}: ${input}"
    VERBATIM)
  list(APPEND custom_outputs ${output})
endforeach()

# Versions: up to four numbers of at most 65535; the fixed part pads them with zeros.
function(splash_version_numbers setting out)
  if(NOT "${${setting}}" MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    splash_setting_error(${setting} "must be one to four numbers separated by dots, like 2.1 or 1.0.0.3")
  endif()
  string(REPLACE "." ";" parts "${${setting}}")
  foreach(part ${parts})
    if(part GREATER 65535)
      splash_setting_error(${setting} "each number must be at most 65535")
    endif()
  endforeach()
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(TRANSFORM parts REPLACE "^0+([0-9])" "\\1")
  string(REPLACE ";" "," numbers "${parts}")
  set(${out} ${numbers} PARENT_SCOPE)
endfunction()

set(version_header "/* Written by the build from the SPLASH_* settings. */\n#pragma once\n")
string(APPEND version_header "#include \"${CMAKE_CURRENT_SOURCE_DIR}/splash_version.h\"\n")
foreach(pair ${version_settings})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 setting)
  list(GET pair 1 macro)
  set(value "${${setting}}")
  if(value STREQUAL "")
    continue()
  endif()
  # The script's strings are in code page 1252 with quotes and backslashes of their
  # own: plain printable ASCII keeps every value what it says.
  if(value MATCHES "[^ -~]" OR value MATCHES "[\"\\\\]")
    splash_setting_error(${setting} "use printable ASCII characters other than \" and \\")
  endif()
  string(LENGTH "${value}" length)
  if(length GREATER 255)
    splash_setting_error(${setting} "at most 255 characters")
  endif()
  string(APPEND version_header "#undef ${macro}\n#define ${macro} \"${value}\"\n")
endforeach()
foreach(kind FILE PRODUCT)
  if(NOT "${SPLASH_${kind}_VERSION}" STREQUAL "")
    splash_version_numbers(SPLASH_${kind}_VERSION numbers)
    string(APPEND version_header "#undef SPLASH_${kind}VERSION_NUMBERS\n#define SPLASH_${kind}VERSION_NUMBERS ${numbers}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${custom}/splash_version.h CONTENT "${version_header}" @ONLY)
list(APPEND custom_files ${custom}/splash_version.h)

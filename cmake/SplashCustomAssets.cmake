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
  # The program itself too, so that a rebuilt converter converts again.
  set(converter_target splash_host_tools ${converter})
else()
  set(converter $<TARGET_FILE:splashconv>)
  set(converter_target splashconv)
endif()

# The fit and background settings are checked by res/CMakeLists.txt, in every build.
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
  elseif(job STREQUAL "icon")
    set(options --fit ${SPLASH_ICON_FIT})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${converter} ${job} ${input} ${output} ${options}
    DEPENDS ${input} ${converter_target}
    COMMENT "Converting ${setting}: ${input}"
    VERBATIM)
  list(APPEND custom_outputs ${output})
endforeach()

# Crisp: one picture for each window height, named 201 on by ascending height, drawn 1:1
# where it fits the window; the table the shell chooses from; a manifest that declares
# DPI awareness, so that a scaled Windows desktop gives the program its real pixels. The
# resource script is the shipped one with its picture line replaced by these.
if(SPLASH_CRISP_HEIGHTS)
  set(heights)
  foreach(height ${SPLASH_CRISP_HEIGHTS})
    if(NOT height MATCHES "^[0-9]+$" OR height LESS 16 OR height GREATER 8192)
      splash_setting_error(SPLASH_PICTURE_CRISP "each height must be a number of lines from 16 to 8192")
    endif()
    math(EXPR height "${height}")
    list(APPEND heights ${height})
  endforeach()
  list(REMOVE_DUPLICATES heights)
  list(SORT heights COMPARE NATURAL)
  list(LENGTH heights count)
  set(crisp_options ${picture_options} --height)
  if(SPLASH_PICTURE_TRUE_COLOR)
    list(PREPEND crisp_options --true-color)
  endif()
  get_filename_component(input "${SPLASH_PICTURE}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(table "")
  set(lines "")
  set(id 201)
  foreach(height ${heights})
    # The window's width for this height, as the shell computes it (height times
    # 0.3628571428322612, truncated); the digits kept are exact for every allowed height.
    math(EXPR width "${height} * 36285714283 / 100000000000")
    set(output ${custom}/picture-${height}.bmp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${converter} picture ${input} ${output} ${crisp_options} ${height}
      DEPENDS ${input} ${converter_target}
      COMMENT "Converting SPLASH_PICTURE for ${height}-line windows"
      VERBATIM)
    list(APPEND custom_outputs ${output})
    if(NOT table STREQUAL "")
      string(APPEND table ", ")
    endif()
    string(APPEND table "{${id}, ${width}, ${height}}")
    string(APPEND lines "${id} SPLASH_PICTURE_TYPE \"picture-${height}.bmp\"\n")
    math(EXPR id "${id} + 1")
  endforeach()
  set(SPLASH_PICTURE_TABLE "/* Written by the build from SPLASH_PICTURE_CRISP: the crisp pictures, by ascending height. */
#pragma once

#include \"splash_res.h\"

#define SPLASH_PICTURE_CRISP 1
#define SPLASH_PICTURE_COUNT ${count}
#define SPLASH_PICTURES {${table}}
")
  # Beside the pictures too, for the checks that read them (pe_check.py, greeting_run.py).
  file(CONFIGURE OUTPUT ${custom}/splash_pictures.h CONTENT "${SPLASH_PICTURE_TABLE}" @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/splash.manifest ${custom}/splash.manifest COPYONLY)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/splash.rc script)
  set(picture_line "SPLASH_PICTURE_ID SPLASH_PICTURE_TYPE \"picture.bmp\"\n")
  string(FIND "${script}" "${picture_line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "res/splash.rc has no line ${picture_line}")
  endif()
  string(REPLACE "${picture_line}"
         "${lines}\n/* The application manifest: DPI awareness. */\n1 24 \"splash.manifest\"\n" script "${script}")
  file(CONFIGURE OUTPUT ${custom}/splash_crisp.rc CONTENT "${script}" @ONLY)
  set(SPLASH_RC ${custom}/splash_crisp.rc CACHE INTERNAL "")
  list(APPEND custom_files ${custom}/splash_pictures.h ${custom}/splash.manifest ${custom}/splash_crisp.rc)
else()
  # What an earlier crisp configure left would come before res/ on the include path.
  file(REMOVE ${custom}/splash_pictures.h ${custom}/splash.manifest ${custom}/splash_crisp.rc)
endif()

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

# The version block's strings are narrow strings in code page 1252, the one its string
# table "040904E4" declares: each setting (UTF-8, as CMake reads it) becomes a literal of
# that code page, quotes, backslashes and every byte past ASCII as octal escapes, which
# the resource compiler reads the same way on every host. A character the code page
# lacks is refused by name.
set(cp1252_high_unicode 20AC 201A 0192 201E 2026 2020 2021 02C6 2030 0160 2039 0152 017D 2018 2019 201C 201D
    2022 2013 2014 02DC 2122 0161 203A 0153 017E 0178)
set(cp1252_high_bytes 128 130 131 132 133 134 135 136 137 138 139 140 142 145 146 147 148
    149 150 151 152 153 154 155 156 158 159)
function(splash_rc_literal setting value out)
  string(HEX "${value}" hex)
  string(LENGTH "${hex}" hex_length)
  set(literal "")
  set(characters 0)
  set(i 0)
  while(i LESS hex_length)
    string(SUBSTRING "${hex}" ${i} 2 byte_hex)
    math(EXPR byte "0x${byte_hex}")
    math(EXPR i "${i} + 2")
    # UTF-8: the lead byte says how many continuation bytes follow.
    if(byte LESS 128)
      set(code ${byte})
      set(more 0)
    elseif(byte GREATER_EQUAL 194 AND byte LESS 224)
      math(EXPR code "${byte} & 31")
      set(more 1)
    elseif(byte GREATER_EQUAL 224 AND byte LESS 240)
      math(EXPR code "${byte} & 15")
      set(more 2)
    elseif(byte GREATER_EQUAL 240 AND byte LESS 245)
      math(EXPR code "${byte} & 7")
      set(more 3)
    else()
      splash_setting_error(${setting} "is not valid UTF-8")
    endif()
    math(EXPR first "${i} - 2")
    foreach(n RANGE 1 ${more})
      if(more EQUAL 0)
        break()
      endif()
      if(i GREATER_EQUAL hex_length)
        splash_setting_error(${setting} "is not valid UTF-8")
      endif()
      string(SUBSTRING "${hex}" ${i} 2 byte_hex)
      math(EXPR byte "0x${byte_hex}")
      if(byte LESS 128 OR byte GREATER_EQUAL 192)
        splash_setting_error(${setting} "is not valid UTF-8")
      endif()
      math(EXPR code "(${code} << 6) | (${byte} & 63)")
      math(EXPR i "${i} + 2")
    endforeach()
    math(EXPR characters "${characters} + 1")
    # The code page's byte for the character, or none.
    set(cp -1)
    if((code GREATER_EQUAL 32 AND code LESS 127) OR (code GREATER_EQUAL 160 AND code LESS 256))
      set(cp ${code})
    else()
      math(EXPR code_hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${code_hex}" 2 -1 code_hex)
      string(TOUPPER "${code_hex}" code_hex)
      string(LENGTH "${code_hex}" digits)
      while(digits LESS 4)
        string(PREPEND code_hex 0)
        math(EXPR digits "${digits} + 1")
      endwhile()
      list(FIND cp1252_high_unicode ${code_hex} at)
      if(at GREATER_EQUAL 0)
        list(GET cp1252_high_bytes ${at} cp)
      else()
        math(EXPR length "${i} - ${first}")
        string(SUBSTRING "${hex}" ${first} ${length} character_hex)
        if(code LESS 32 OR code EQUAL 127 OR (code GREATER_EQUAL 128 AND code LESS 160))
          splash_setting_error(${setting} "holds the control character U+${code_hex}")
        endif()
        # The character itself, for the message: its UTF-8 bytes written back.
        set(shown "")
        foreach(j RANGE 0 ${length} 2)
          if(j LESS length)
            string(SUBSTRING "${character_hex}" ${j} 2 h)
            math(EXPR b "0x${h}")
            string(ASCII ${b} c)
            string(APPEND shown "${c}")
          endif()
        endforeach()
        splash_setting_error(${setting}
          "the character \"${shown}\" (U+${code_hex}) is not in code page 1252, which the version block declares; use another")
      endif()
    endif()
    if(cp LESS 127 AND NOT cp EQUAL 34 AND NOT cp EQUAL 92)
      string(ASCII ${cp} c)
      string(APPEND literal "${c}")
    else()
      # Three octal digits, so that a digit after it is never read as part of it.
      math(EXPR d1 "${cp} >> 6")
      math(EXPR d2 "(${cp} >> 3) & 7")
      math(EXPR d3 "${cp} & 7")
      string(APPEND literal "\\${d1}${d2}${d3}")
    endif()
  endwhile()
  if(characters GREATER 255)
    splash_setting_error(${setting} "at most 255 characters")
  endif()
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

# The user's own settings first, so that a fault is told on the setting that holds it.
foreach(pair ${version_settings})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 setting)
  if("${${setting}}" STREQUAL "")
    continue()
  endif()
  if(setting MATCHES "_VERSION$")
    splash_version_numbers(${setting} numbers)
  else()
    splash_rc_literal(${setting} "${${setting}}" literal)
  endif()
endforeach()

# With a product or a company named, every string is the user's or made from theirs, so
# that nothing of the shipped greeting's name remains; otherwise each string given
# replaces the shipped one alone.
set(SPLASH_BRANDED OFF)
if(NOT "${SPLASH_PRODUCT}${SPLASH_COMPANY}" STREQUAL "")
  set(SPLASH_BRANDED ON)
endif()
set(brand_values)
foreach(pair ${version_settings})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 setting)
  set(brand_${setting} "${${setting}}")
endforeach()
if(SPLASH_BRANDED)
  string(TIMESTAMP year "%Y")
  foreach(pair "PRODUCT;COMPANY" "COMPANY;PRODUCT")
    list(GET pair 0 a)
    list(GET pair 1 b)
    if(brand_SPLASH_${a} STREQUAL "")
      set(brand_SPLASH_${a} "${SPLASH_${b}}")
    endif()
  endforeach()
  set(product "${brand_SPLASH_PRODUCT}")
  # The release files' and the program file's name: the product in lower case, its
  # letters made plain, other runs of characters one hyphen.
  string(TOLOWER "${product}" slug)
  foreach(pair "ä;ae" "ö;oe" "ü;ue" "Ä;ae" "Ö;oe" "Ü;ue" "ß;ss" "á;a" "à;a" "â;a" "å;a" "é;e" "è;e" "ê;e" "ë;e"
               "í;i" "ì;i" "î;i" "ï;i" "ó;o" "ò;o" "ô;o" "ø;o" "ú;u" "ù;u" "û;u" "ñ;n" "ç;c")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "${from}" "${to}" slug "${slug}")
  endforeach()
  string(REGEX REPLACE "[^a-z0-9]+" "-" slug "${slug}")
  string(REGEX REPLACE "^-+|-+$" "" slug "${slug}")
  string(LENGTH "${slug}" slug_length)
  if(slug_length LESS 2)
    set(slug greeting)
  endif()
  foreach(pair
    "SPLASH_DESCRIPTION;${product} start-up greeting"
    "SPLASH_COPYRIGHT;Copyright (C) ${year} ${brand_SPLASH_COMPANY}"
    "SPLASH_INTERNAL_NAME;${product}"
    "SPLASH_ORIGINAL_FILENAME;${slug}.exe"
    "SPLASH_FILE_VERSION;${SPLASH_PRODUCT_VERSION}"
    "SPLASH_PRODUCT_VERSION;${SPLASH_FILE_VERSION}")
    list(GET pair 0 setting)
    list(LENGTH pair count)
    set(value "")
    if(count GREATER 1)
      list(GET pair 1 value)
    endif()
    if(brand_${setting} STREQUAL "")
      set(brand_${setting} "${value}")
    endif()
  endforeach()
  foreach(kind FILE PRODUCT)
    if(brand_SPLASH_${kind}_VERSION STREQUAL "")
      set(brand_SPLASH_${kind}_VERSION 1.0)
    endif()
  endforeach()
  # No address is made up: the key stays, empty, until SPLASH_EMAIL gives one.
  set(brand_SPLASH_EMAIL "${SPLASH_EMAIL}")
  set(SPLASH_RELEASE_NAME ${slug})
  set(SPLASH_RELEASE_VERSION ${brand_SPLASH_PRODUCT_VERSION})
  string(REGEX REPLACE "\\.exe$" "" SPLASH_PROGRAM_NAME "${brand_SPLASH_ORIGINAL_FILENAME}")
  set(SPLASH_BRAND_PRODUCT "${product}")
  set(SPLASH_BRAND_COMPANY "${brand_SPLASH_COMPANY}")
  set(SPLASH_BRAND_DESCRIPTION "${brand_SPLASH_DESCRIPTION}")
  set(SPLASH_BRAND_COPYRIGHT "${brand_SPLASH_COPYRIGHT}")
endif()

# The program's file name, installed under the prefix and given to the desktop entry:
# a name alone, which every platform's file system can hold.
set(name "${brand_SPLASH_ORIGINAL_FILENAME}")
string(ASCII 1 first_control)
string(ASCII 31 last_control)
if(name MATCHES "[/\\\\]")
  splash_setting_error(SPLASH_ORIGINAL_FILENAME "a file name, without a folder (no / or \\)")
elseif(name MATCHES "\\.\\.")
  splash_setting_error(SPLASH_ORIGINAL_FILENAME "a file name may not hold \"..\"")
elseif(name MATCHES "[<>:\"|?*]" OR name MATCHES "[${first_control}-${last_control}]")
  splash_setting_error(SPLASH_ORIGINAL_FILENAME
    "a Windows file name cannot hold < > : \" | ? * or control characters")
elseif(name MATCHES "[. ]$" OR name MATCHES "^[ ]")
  splash_setting_error(SPLASH_ORIGINAL_FILENAME "a Windows file name cannot begin with a space or end with a dot or space")
elseif(name MATCHES "^([Cc][Oo][Nn]|[Pp][Rr][Nn]|[Aa][Uu][Xx]|[Nn][Uu][Ll]|[Cc][Oo][Mm][1-9]|[Ll][Pp][Tt][1-9])(\\..*)?$")
  splash_setting_error(SPLASH_ORIGINAL_FILENAME "a name Windows keeps for a device")
endif()

set(version_header "/* Written by the build from the SPLASH_* settings. */\n#pragma once\n")
string(APPEND version_header "#include \"${CMAKE_CURRENT_SOURCE_DIR}/splash_version.h\"\n")
foreach(pair ${version_settings})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 setting)
  list(GET pair 1 macro)
  set(value "${brand_${setting}}")
  if(value STREQUAL "" AND NOT (SPLASH_BRANDED AND setting STREQUAL "SPLASH_EMAIL"))
    continue()
  endif()
  splash_rc_literal(${setting} "${value}" literal)
  string(APPEND version_header "#undef ${macro}\n#define ${macro} \"${literal}\"\n")
endforeach()
foreach(kind FILE PRODUCT)
  if(NOT "${brand_SPLASH_${kind}_VERSION}" STREQUAL "")
    set(SPLASH_${kind}_VERSION_CHECKED "${brand_SPLASH_${kind}_VERSION}")
    splash_version_numbers(SPLASH_${kind}_VERSION_CHECKED numbers)
    string(APPEND version_header "#undef SPLASH_${kind}VERSION_NUMBERS\n#define SPLASH_${kind}VERSION_NUMBERS ${numbers}\n")
  endif()
endforeach()
# The windows' title and class names: in a branded build the product's (SPLASH_TITLE for
# another title), so that none of the shipped greeting's names shows; SPLASH_TITLE alone
# replaces the title only.
set(title "${SPLASH_TITLE}")
if(title STREQUAL "" AND SPLASH_BRANDED)
  set(title "${SPLASH_BRAND_PRODUCT}")
endif()
if(NOT title STREQUAL "")
  splash_rc_literal(SPLASH_TITLE "${title}" literal)
  string(APPEND version_header "#undef SPLASH_WINDOW_TITLE\n#define SPLASH_WINDOW_TITLE \"${literal}\"\n")
endif()
if(SPLASH_BRANDED)
  # The release name: lower-case letters, digits and hyphens only.
  string(APPEND version_header "#undef SPLASH_PICTURE_CLASS_NAME\n#define SPLASH_PICTURE_CLASS_NAME \"${SPLASH_RELEASE_NAME}-picture\"\n")
  string(APPEND version_header "#undef SPLASH_BACKDROP_CLASS_NAME\n#define SPLASH_BACKDROP_CLASS_NAME \"${SPLASH_RELEASE_NAME}-backdrop\"\n")
endif()
file(CONFIGURE OUTPUT ${custom}/splash_version.h CONTENT "${version_header}" @ONLY)
list(APPEND custom_files ${custom}/splash_version.h)

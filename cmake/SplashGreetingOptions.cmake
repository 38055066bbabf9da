# How a greeting of one's own behaves (all off by default, the shipped greeting's way):
# the monitor it shows on, whether the backdrop covers every monitor, a fade in and out,
# and what dismisses it. Checked here, written as constants of splash_options.h beside
# the shell's table of pictures. Included by res/CMakeLists.txt.
set(SPLASH_MONITOR "primary" CACHE STRING "Monitor of the greeting: primary, cursor or a monitor number from 1")
set(SPLASH_BACKDROP "monitor" CACHE STRING "What the black backdrop covers: monitor (the greeting's) or all")
set(SPLASH_FADE "0" CACHE STRING "Milliseconds the picture takes to fade in and out; 0: no fade")
set(SPLASH_DISMISS "OFF" CACHE STRING "What ends the greeting before its sound does: OFF, click, key or both")

if(SPLASH_MONITOR STREQUAL "primary")
  set(monitor 0)
elseif(SPLASH_MONITOR STREQUAL "cursor")
  set(monitor -1)
elseif(SPLASH_MONITOR MATCHES "^[1-9][0-9]?$")
  set(monitor ${SPLASH_MONITOR})
else()
  message(FATAL_ERROR "SPLASH_MONITOR=\"${SPLASH_MONITOR}\": must be primary, cursor or a monitor number from 1 to 99")
endif()
if(SPLASH_BACKDROP STREQUAL "monitor")
  set(backdrop_all 0)
elseif(SPLASH_BACKDROP STREQUAL "all")
  set(backdrop_all 1)
else()
  message(FATAL_ERROR "SPLASH_BACKDROP=\"${SPLASH_BACKDROP}\": must be monitor or all")
endif()
if(SPLASH_FADE MATCHES "^(|OFF|off|0)$")
  set(fade 0)
elseif(SPLASH_FADE MATCHES "^[0-9]+$" AND SPLASH_FADE LESS_EQUAL 10000)
  math(EXPR fade "${SPLASH_FADE}")
else()
  message(FATAL_ERROR "SPLASH_FADE=\"${SPLASH_FADE}\": must be a number of milliseconds from 0 to 10000")
endif()
set(dismiss_click 0)
set(dismiss_key 0)
if(SPLASH_DISMISS MATCHES "^(click|both)$")
  set(dismiss_click 1)
endif()
if(SPLASH_DISMISS MATCHES "^(key|both)$")
  set(dismiss_key 1)
endif()
if(NOT SPLASH_DISMISS MATCHES "^(|OFF|off|click|key|both)$")
  message(FATAL_ERROR "SPLASH_DISMISS=\"${SPLASH_DISMISS}\": must be OFF, click, key or both")
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/res-table/splash_options.h CONTENT
"/* Written by the build from SPLASH_MONITOR, SPLASH_BACKDROP, SPLASH_FADE and SPLASH_DISMISS. */
#pragma once

/* The greeting's monitor: 0 the primary, -1 the one under the mouse pointer, N the Nth
   the system lists. */
#define SPLASH_MONITOR ${monitor}
/* 1: the backdrop covers every monitor. */
#define SPLASH_BACKDROP_ALL ${backdrop_all}
/* Milliseconds of the fade in and of the fade out; 0: none. */
#define SPLASH_FADE_MS ${fade}
/* 1: a mouse click, a key ends the greeting. */
#define SPLASH_DISMISS_CLICK ${dismiss_click}
#define SPLASH_DISMISS_KEY ${dismiss_key}
" @ONLY)

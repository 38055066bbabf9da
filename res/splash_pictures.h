/* The pictures the greeting draws from: identifier (type SPLASH_PICTURE_TYPE), width and
   height, by ascending height. The shipped set has one, which the paint stretches to any
   window; a crisp build of one's own writes its own table in its folder. */
#pragma once

#include "splash_res.h"

/* 0: the picture is stretched with the device context's default mode. 1: the pictures
   are drawn 1:1 where one fits the window, else shrunk with HALFTONE. */
#define SPLASH_PICTURE_CRISP 0
#define SPLASH_PICTURE_COUNT 1
#define SPLASH_PICTURES {{SPLASH_PICTURE_ID, SPLASH_PICTURE_WIDTH, SPLASH_PICTURE_HEIGHT}}

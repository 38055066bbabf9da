/* The version block's contents for the greeting as shipped. A build with settings of
   its own puts a header of this name earlier on the resource compiler's include path. */
#pragma once

#define SPLASH_FILEVERSION_NUMBERS 1, 0, 0, 3
#define SPLASH_PRODUCTVERSION_NUMBERS 1, 2, 0, 1
#define SPLASH_COMPANY_NAME "The Splash Project"
#define SPLASH_FILE_DESCRIPTION "Start-up greeting: a balloon at sunset"
#define SPLASH_FILE_VERSION "1.0.0.3"
#define SPLASH_INTERNAL_NAME "Splash"
#define SPLASH_LEGAL_COPYRIGHT "Copyright (C) The Splash Project"
#define SPLASH_ORIGINAL_FILENAME "splash.exe"
#define SPLASH_PRODUCT_NAME "Splash"
#define SPLASH_PRODUCT_VERSION "1.2"
#define SPLASH_EMAIL "splash@example.org"

/* The backdrop window's title (what a taskbar and Alt-Tab show) and the windows' class names. */
#define SPLASH_WINDOW_TITLE "ZOR 5100 32-Bit Runtime-Modul V 1.0"
#define SPLASH_PICTURE_CLASS_NAME "ZORClass"
#define SPLASH_BACKDROP_CLASS_NAME "ZORBack"

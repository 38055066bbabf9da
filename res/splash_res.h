/* The resource set's identifiers and the picture's pixel size: shared by the resource
   script, the greeting that reads the resources and the converter that writes them. */
#pragma once

#define SPLASH_PICTURE_ID 101
#define SPLASH_PICTURE_TYPE 500
#define SPLASH_SOUND_ID 102
#define SPLASH_SOUND_TYPE 600

/* The paint handler always draws this source rectangle. */
#define SPLASH_PICTURE_WIDTH 192
#define SPLASH_PICTURE_HEIGHT 560

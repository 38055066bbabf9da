/* Writes the X display's root window (DISPLAY) as a binary PPM file: the screenshots of
   the greeting on X servers whose frame buffer is not in a file (Xephyr).
   Usage: xshot OUT.ppm [X Y WIDTH HEIGHT] (a part of the screen only) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    Display *display;
    Window root;
    XWindowAttributes attributes;
    XImage *image;
    FILE *out;
    int x, y;
    int left = 0, top = 0, width, height;

    if (argc != 2 && argc != 6) {
        fprintf(stderr, "usage: xshot OUT.ppm [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    root = DefaultRootWindow(display);
    XGetWindowAttributes(display, root, &attributes);
    width = attributes.width;
    height = attributes.height;
    if (argc == 6) {
        left = atoi(argv[2]);
        top = atoi(argv[3]);
        width = atoi(argv[4]);
        height = atoi(argv[5]);
    }
    image = XGetImage(display, root, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "xshot: cannot read the screen\n");
        return 1;
    }
    out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (y = 0; y < height; y++) {
        for (x = 0; x < width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                    (unsigned char)((pixel & image->green_mask) >> 8),
                                    (unsigned char)(pixel & image->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return fclose(out) == 0 ? 0 : 1;
}

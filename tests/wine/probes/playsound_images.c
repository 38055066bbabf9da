/* What the platform's PlaySoundA(SND_MEMORY) does with well-formed and malformed WAVE
   images: one line per image, the result and how many bytes reached the sound device
   ("played -1": none did). It reads what was played from out.raw in its working folder,
   the file of an ALSA file device. With an image's index as argument it tries only that
   one: recorded one run per image, as images 10 (no channels) and 16 (block align 0)
   end their run (Wine's PlaySoundA divides by zero). */
/* record: each 0-30 */
/* replay: no, natively the sound goes to the host's device, not to the file the probe reads; winmm_wave_test checks
 * the layer's reader on these images */
#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    const char *what;
    WORD tag, channels, bits, align_adjust;
    DWORD rate, fmt_length;
    int list_before_fmt, data_before_fmt, no_data, no_pad, extra_after_data;
    long riff_adjust, data_adjust, samples;
} Shape;

static BYTE image[1 << 20]; /* zero after the image, so a reader that runs on reads zeros */

static BYTE *put16(BYTE *p, DWORD v) {
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    return p + 2;
}
static BYTE *put32(BYTE *p, DWORD v) {
    put16(p, v & 0xFFFF);
    return put16(p + 2, v >> 16);
}
static BYTE *tag(BYTE *p, const char *t) {
    memcpy(p, t, 4);
    return p + 4;
}

static BYTE *fmt(BYTE *p, const Shape *s) {
    WORD align = (WORD)(s->channels * s->bits / 8 + s->align_adjust);
    DWORD i;
    p = tag(p, "fmt ");
    p = put32(p, s->fmt_length);
    p = put16(p, s->tag);
    p = put16(p, s->channels);
    p = put32(p, s->rate);
    p = put32(p, s->rate * align);
    p = put16(p, align);
    p = put16(p, s->bits);
    for (i = 16; i < s->fmt_length; ++i) *p++ = 0;
    if (s->fmt_length & 1) *p++ = 0;
    return p;
}

static BYTE *data(BYTE *p, const Shape *s) {
    long i;
    p = tag(p, "data");
    p = put32(p, (DWORD)(s->samples + s->data_adjust));
    for (i = 0; i < s->samples; ++i) *p++ = (BYTE)(0x80 + (i * 3) % 64 - 32);
    if ((s->samples & 1) && !s->no_pad) *p++ = 0;
    return p;
}

static size_t make(const Shape *s) {
    BYTE *p = image;
    memset(image, 0, sizeof image);
    p = tag(p, "RIFF");
    p += 4;
    p = tag(p, "WAVE");
    if (s->list_before_fmt) {
        p = tag(p, "LIST");
        p = put32(p, 5);
        memcpy(p, "INFOx\0", 6);
        p += 6;
    }
    if (s->data_before_fmt && !s->no_data) p = data(p, s);
    p = fmt(p, s);
    if (!s->data_before_fmt && !s->no_data) p = data(p, s);
    if (s->extra_after_data) {
        p = tag(p, "junk");
        p = put32(p, 4);
        p = put32(p, 0);
    }
    put32(image + 4, (DWORD)(p - image - 8 + s->riff_adjust));
    return (size_t)(p - image);
}

static long played(void) {
    FILE *f = fopen("out.raw", "rb");
    long n;
    if (!f) return -1;
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fclose(f);
    return n;
}

#define BASE 1, 1, 8, 0, 8000, 16
static const Shape shapes[] = {
    {"valid 8-bit mono", BASE, 0, 0, 0, 0, 0, 0, 0, 800},
    {"16-bit stereo, fmt 18, LIST first", 1, 2, 16, 0, 44100, 18, 1, 0, 0, 0, 0, 0, 0, 1764},
    {"ADPCM tag", 2, 1, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"A-law", 6, 1, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"mu-law", 7, 1, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"IEEE float", 3, 1, 32, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"extensible tag", 0xFFFE, 1, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"24-bit PCM", 1, 1, 24, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 801},
    {"32-bit PCM", 1, 1, 32, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"12-bit PCM", 1, 1, 12, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"no channels", 1, 0, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"3 channels", 1, 3, 8, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 801},
    {"6 channels 16-bit", 1, 6, 16, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 1200},
    {"rate 0", 1, 1, 8, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"rate 96000", 1, 1, 8, 0, 96000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"rate 1000000", 1, 1, 8, 0, 1000000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"block align 0", 1, 1, 8, (WORD)-1, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"block align 3 for 8-bit mono", 1, 1, 8, 2, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 800},
    {"short format chunk (14)", 1, 1, 8, 0, 8000, 14, 0, 0, 0, 0, 0, 0, 0, 800},
    {"odd format chunk (17)", 1, 1, 8, 0, 8000, 17, 0, 0, 0, 0, 0, 0, 0, 800},
    {"data past the RIFF end", BASE, 0, 0, 0, 0, 0, 0, 400, 800},
    {"RIFF shorter than its chunks", BASE, 0, 0, 0, 0, 0, -300, 0, 800},
    {"RIFF cuts the data in half", BASE, 0, 0, 0, 0, 0, -400, 0, 800},
    {"RIFF longer than its chunks", BASE, 0, 0, 0, 0, 0, 300, 0, 800},
    {"zero RIFF length", BASE, 0, 0, 0, 0, 0, -836, 0, 800},
    {"no data chunk", BASE, 0, 0, 1, 0, 0, 0, 0, 800},
    {"data before fmt", BASE, 0, 1, 0, 0, 0, 0, 0, 800},
    {"odd data, no pad byte", BASE, 0, 0, 0, 1, 0, 0, 0, 801},
    {"chunk after data", BASE, 0, 0, 0, 0, 1, 0, 0, 800},
    {"empty data", BASE, 0, 0, 0, 0, 0, 0, 0, 0},
    {"16-bit, partial last frame", 1, 1, 16, 0, 8000, 16, 0, 0, 0, 0, 0, 0, 0, 801},
};

/* With an argument, only that image (by its index): a case that crashes the sound
   service then ends only its own run. */
int main(int argc, char **argv) {
    size_t i, count = sizeof shapes / sizeof shapes[0];
    for (i = 0; i < count; ++i) {
        if (argc > 1 && (size_t)atoi(argv[1]) != i) continue;
        size_t n = make(&shapes[i]);
        BOOL r;
        DeleteFileA("out.raw");
        r = PlaySoundA((LPCSTR)image, NULL, SND_MEMORY | SND_NODEFAULT);
        printf("%-36s size %5u -> %d, played %ld\n", shapes[i].what, (unsigned)n, r, played());
    }
    if (argc > 1) return 0;
    memset(image, 0, sizeof image);
    memcpy(image, "RIFX", 4);
    printf("%-36s -> %d\n", "not RIFF", PlaySoundA((LPCSTR)image, NULL, SND_MEMORY | SND_NODEFAULT));
    make(&shapes[0]);
    image[8] = 'A';
    printf("%-36s -> %d\n", "not WAVE", PlaySoundA((LPCSTR)image, NULL, SND_MEMORY | SND_NODEFAULT));
    fflush(stdout);
    return 0;
}

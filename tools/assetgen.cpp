// assetgen: draws the greeting's assets from code and writes them as files:
// picture.bmp (192 x 560, 8 bpp, BI_RLE8), sound.wav (8 kHz 8-bit mono chime) and
// splash.ico (32 x 32, 16 colours). Every run writes the same bytes.
//
// Usage: assetgen <outdir>
//
// The subject: a striped hot-air balloon drifting in a dusk sky above layered
// mountains and a still lake that mirrors the setting sun. Scenes are rendered in
// floating point with supersampling, then quantised to a palette built from the image.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sine and exponential by series, so that no result depends on the host's libm.

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

double Sin(double x) {
    x = std::fmod(x, 2 * kPi);
    if (x > kPi) x -= 2 * kPi;
    if (x < -kPi) x += 2 * kPi;
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 8; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1));
        sum += term;
    }
    return sum;
}

double Cos(double x) { return Sin(x + kPi / 2); }

double Exp(double x) {
    if (x < -700) return 0;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1, sum = 1;
    for (int n = 1; n <= 16; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

double Smooth(double e0, double e1, double v) {
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Small deterministic generator for star fields and ripples.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double Unit() { return Next() / 16777216.0; }
};

uint32_t Hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

double HashUnit(uint32_t v) { return (Hash(v) >> 8) / 16777216.0; }

// Colours are linear mixes of 0..1 RGB triples; ramps ease between stops.

struct Rgb {
    double r, g, b;
};

constexpr Rgb Hex(uint32_t v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb Scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mul(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

struct Stop {
    double at;
    uint32_t colour;
};

Rgb Ramp(const Stop *stops, int count, double v) {
    if (v <= stops[0].at) return Hex(stops[0].colour);
    for (int i = 1; i < count; ++i) {
        if (v <= stops[i].at) {
            const double t = Smooth(stops[i - 1].at, stops[i].at, v);
            return Mix(Hex(stops[i - 1].colour), Hex(stops[i].colour), t);
        }
    }
    return Hex(stops[count - 1].colour);
}

// The balloon, drawn by both the picture and the icon.

struct Balloon {
    double cx, cy;  // centre of the round crown
    double radius;  // crown radius, in display units
    double drop;    // distance from the centre down to the throat
    double throat;  // half-width of the throat
    double aspect;  // display width of one pixel (the picture is drawn wider)
    Rgb stripeA, stripeB, band;
    double basketTop, basketBottom, basketHalf;
    double ropeHalfWidth;
    bool burner;     // a glowing burner under the throat
    int gores;       // stripes across the front
    double ambient;  // strength of the cool fill light
};

struct Hit {
    bool inside = false;
    Rgb colour{0, 0, 0};
};

// The envelope's colour at u (-1 to 1 across its width at y), with ny the surface
// normal's downward part there.
Rgb ShadeEnvelope(const Balloon &b, double u, double ny, double y) {
    const double hx = std::sqrt(1 - ny * ny);
    const double nx = u * hx, nz = std::sqrt(1 - u * u) * hx;

    // Gores: stripes evenly spaced in longitude.
    int gore = 0;
    for (int k = 1; k < b.gores; ++k)
        if (u > Sin(-kPi / 2 + k * kPi / b.gores)) gore = k;
    Rgb base = (gore % 2) ? b.stripeA : b.stripeB;
    const double bandTop = b.cy + b.drop * 0.72, bandBottom = b.cy + b.drop * 0.80;
    if (y > bandTop && y < bandBottom) base = b.band;
    if (y >= b.cy + b.drop * 0.93) base = Scale(b.band, 0.7);

    // Key light from the upper left, a warm rim from the low sun on the right.
    const double lx = -0.45, ly = -0.45, lz = 0.77;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double rimAmount = std::max(0.0, nx) * std::max(0.0, 1 - nz);
    const double rim = rimAmount * rimAmount * rimAmount;
    Rgb lit = Mul(base, Add(Scale(Hex(0x7a5a8e), b.ambient), Scale(Hex(0xfff0dc), 0.8 * diffuse)));
    lit = Add(lit, Scale(Hex(0xffa060), 0.9 * rim));
    double specular = diffuse * diffuse * diffuse;
    specular = specular * specular * specular * specular * specular * specular * specular * specular;
    return Add(lit, Scale(Hex(0xffffff), 0.25 * specular));
}

Hit DrawBalloon(const Balloon &b, double x, double y) {
    Hit hit;
    const double dx = (x - b.cx) * b.aspect;
    const double dy = y - b.cy;
    const double throatY = b.cy + b.drop;

    // Envelope: a round crown above the centre, easing down to the throat below it.
    double halfWidth = -1, ny = 0;  // ny: the surface normal's downward part
    if (dy <= 0) {
        if (-dy < b.radius) {
            halfWidth = std::sqrt(b.radius * b.radius - dy * dy);
            ny = dy / b.radius;
        }
    } else if (dy <= b.drop) {
        const double t = dy / b.drop;
        halfWidth = b.throat + (b.radius - b.throat) * Cos(t * kPi / 2);
        const double slope = (b.radius - b.throat) * (kPi / 2 / b.drop) * Sin(t * kPi / 2);
        ny = slope / std::sqrt(1 + slope * slope);
    }
    if (halfWidth > 0 && std::fabs(dx) < halfWidth) {
        hit.inside = true;
        hit.colour = ShadeEnvelope(b, dx / halfWidth, ny, y);
        return hit;
    }

    // Burner glow just under the throat.
    const double fx = dx / (b.throat * 0.7), fy = (y - throatY - 2) / 3.0;
    const double flame = fx * fx + fy * fy;
    if (b.burner && flame < 1) {
        hit.inside = true;
        hit.colour = Mix(Hex(0xfff0a0), Hex(0xff8a30), flame);
        return hit;
    }

    // Ropes from the throat's edge to the basket's corners.
    if (y > throatY && y < b.basketTop) {
        const double t = (y - throatY) / (b.basketTop - throatY);
        const double ropeX = b.throat + (b.basketHalf * 0.85 - b.throat) * t;
        if (std::fabs(std::fabs(dx) - ropeX) < b.ropeHalfWidth) {
            hit.inside = true;
            hit.colour = Hex(0x3a2630);
            return hit;
        }
    }

    // Wicker basket with woven bands.
    if (y >= b.basketTop && y < b.basketBottom) {
        const double t = (y - b.basketTop) / (b.basketBottom - b.basketTop);
        const double half = b.basketHalf * (1 - 0.12 * t);
        if (std::fabs(dx) < half) {
            const double weave = 0.85 + 0.15 * Sin((y - b.basketTop) * 2.2);
            const double side = 0.75 + 0.25 * (1 - (dx / half + 1) / 2);
            Rgb c = Scale(Hex(0x9a6236), weave * side);
            if (t < 0.22) c = Hex(0x5a3422);
            hit.inside = true;
            hit.colour = c;
        }
    }
    return hit;
}

// The picture: sky, moon and stars, clouds, mountains, lake, shore and balloons.

constexpr int kWidth = 192;
constexpr int kHeight = 560;
// The greeting draws the picture about 5.8 % wider than its pixel proportions.
constexpr double kAspect = 0.3628571428322612 / (192.0 / 560.0);

constexpr double kHorizon = 446;
constexpr double kSunX = 128, kSunY = 384, kSunR = 24;

const Stop kSky[] = {
    {0, 0x0a0d2a},   {90, 0x18194c},  {180, 0x33286e}, {250, 0x5e3488}, {300, 0x9a4688},
    {340, 0xd0627e}, {372, 0xf08a6a}, {400, 0xfbb070}, {425, 0xffd392}, {446, 0xffe8b8},
};

Rgb Sky(double y) { return Ramp(kSky, sizeof kSky / sizeof kSky[0], y); }

Rgb SkyWithSun(double x, double y) {
    Rgb c = Sky(y);
    const double dx = (x - kSunX) * kAspect, dy = y - kSunY;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double glow = Exp(-std::max(0.0, d - kSunR) / 30.0);
    c = Mix(c, Hex(0xffe0a0), 0.55 * glow);
    if (d < kSunR + 0.5) c = Mix(c, Hex(0xfff7dc), Clamp01(kSunR + 0.5 - d));
    return c;
}

struct Cloud {
    double cx, cy, halfLength, halfThickness;
};

const Cloud kClouds[] = {
    {40, 262, 46, 3.2}, {82, 268, 40, 2.4},  {150, 238, 40, 2.6}, {176, 246, 26, 2.0}, {20, 318, 30, 2.4},
    {70, 326, 54, 3.0}, {160, 332, 44, 2.6}, {120, 342, 34, 1.8}, {30, 356, 40, 1.8},
};

// Thin sunset streaks: dark violet on top, lit rose and gold underneath.
void DrawClouds(double x, double y, Rgb &out) {
    double best = 0, bestDy = 0;
    for (const Cloud &c : kClouds) {
        const double u = (x - c.cx) / c.halfLength, v = (y - c.cy) / c.halfThickness;
        const double density = Exp(-(u * u * u * u) - v * v);
        if (density > best) {
            best = density;
            bestDy = v;
        }
    }
    const double cover = Smooth(0.35, 0.6, best);
    if (cover <= 0) return;
    const double under = Clamp01((bestDy + 1.2) / 2.4);
    const Rgb top = Mix(Sky(y - 40), Hex(0x3a2460), 0.5);
    const Rgb lit = Mix(Hex(0xff9a78), Hex(0xffd08a), Clamp01((y - 240) / 110));
    out = Mix(out, Mix(top, lit, under * under), cover);
}

void DrawStars(double x, double y, Rgb &out) {
    Lcg rng{20240511u};
    for (int i = 0; i < 90; ++i) {
        const double sx = std::floor(rng.Unit() * kWidth);
        const double sy = std::floor(rng.Unit() * rng.Unit() * 300);
        const double bright = rng.Unit();
        const double fade = Clamp01(1 - sy / 300);
        const double strength = (0.35 + 0.65 * bright) * fade * fade;
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        if (px == ix && py == iy)
            out = Mix(out, Hex(0xfff8ec), strength);
        else if (bright > 0.92 && (std::abs(px - ix) + std::abs(py - iy)) == 1)
            out = Mix(out, Hex(0xe8e0ff), strength * 0.45);
    }
}

void DrawMoon(double x, double y, Rgb &out) {
    const double mx = 40, my = 74, r = 11;
    const double dx = (x - mx) * kAspect, dy = y - my;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double ox = (x - mx - 5.5) * kAspect, oy = y - my + 3;
    const double d2 = std::sqrt(ox * ox + oy * oy);
    out = Mix(out, Hex(0x8a86c0), 0.25 * Exp(-std::max(0.0, d - r) / 9.0));
    const double lit = Clamp01(r + 0.5 - d) * Clamp01(d2 - (r - 0.5));
    if (lit <= 0) return;
    out = Mix(out, Hex(0xf6f0d8), lit);
}

// Mountain ridges, far to near; each fades from a hazy lit crest to a darker foot.
struct Ridge {
    double base;
    double amp[3], freq[3], phase[3];
    uint32_t crest, foot;
};

const Ridge kRidges[] = {
    {380, {30, 12, 5}, {0.020, 0.061, 0.15}, {1.1, 2.4, 0.6}, 0xd88892, 0xba7090},
    {404, {22, 10, 4}, {0.026, 0.071, 0.19}, {4.0, 0.3, 2.2}, 0x94608e, 0x6e4c80},
    {426, {16, 8, 3}, {0.034, 0.083, 0.21}, {2.6, 5.1, 1.3}, 0x553a6c, 0x3e2e5c},
};

double RidgeTop(const Ridge &r, double x) {
    double h = 0;
    for (int k = 0; k < 3; ++k) h += r.amp[k] * (1 - std::fabs(Sin(r.freq[k] * x + r.phase[k])));
    return r.base - h;
}

// The far range dips where the sun sets, so that most of its disc shows.
double RidgeTopAt(int layer, double x) {
    double top = RidgeTop(kRidges[layer], x);
    if (layer == 0) {
        const double u = (x - kSunX) / 26;
        top += 20 * Exp(-u * u);
    }
    return top;
}

bool DrawMountains(double x, double y, Rgb &out) {
    for (int i = 2; i >= 0; --i) {
        const Ridge &r = kRidges[i];
        const double top = RidgeTopAt(i, x);
        if (y >= top && y < kHorizon + 1) {
            const double t = Clamp01((y - top) / (kHorizon - top + 1));
            Rgb c = Mix(Hex(r.crest), Hex(r.foot), Smooth(0, 1, t));
            // A thin warm edge where the crest catches the sun.
            const double edge = y - top;
            const double nearSun = Exp(-std::fabs(x - kSunX) / 40.0);
            if (edge < 1.5) c = Mix(c, Hex(0xffc890), (0.2 + 0.5 * nearSun) * (1 - edge / 1.5) * (i == 0 ? 1 : 0.5));
            out = c;
            return true;
        }
    }
    return false;
}

// The lake mirrors the sky and the mountains, darkening towards the viewer; each row
// of the mirror image is shifted a little sideways, which reads as gentle ripples and
// keeps the rows in long runs. Broken glints lie under the sun.
Rgb Mirrored(double x, double y) {
    Rgb c = SkyWithSun(x, y);
    DrawClouds(x, y, c);
    DrawMountains(x, y, c);
    return c;
}

Rgb Lake(double x, double y) {
    const double depth = (y - kHorizon) / (kHeight - kHorizon);
    const int row = static_cast<int>(std::floor(y));
    const double shift = (HashUnit(static_cast<uint32_t>(row) * 11 + 3) - 0.5) * (1 + 6 * depth);
    const double mirrored = 2 * kHorizon - y;
    Rgb c = Mix(Scale(Mirrored(x + shift, mirrored), 0.9), Hex(0x1a1638), 0.12 + 0.45 * depth);
    const double halfGlint = (14 - 8 * depth) * (0.4 + 0.6 * HashUnit(static_cast<uint32_t>(row) * 3 + 17));
    const double centre = kSunX + (HashUnit(static_cast<uint32_t>(row) * 5 + 9) - 0.5) * 8;
    if (row % 3 != 1 && std::fabs(x - centre) < halfGlint) {
        const double strength = (1 - depth) * (1 - std::fabs(x - centre) / halfGlint * 0.6);
        c = Mix(c, Hex(0xffe8b0), 0.75 * strength);
    }
    return c;
}

// Dark shore along the bottom with a stand of pines on the left and right.
struct Pine {
    double x, base, height, halfWidth;
};

const Pine kPines[] = {
    {10, 540, 104, 15}, {28, 536, 80, 12}, {44, 540, 58, 9}, {178, 538, 66, 11}, {164, 540, 44, 8},
};

bool DrawShore(double x, double y, Rgb &out) {
    const double shore = 532 + 6 * Sin(x * 0.035 + 0.8) + 3 * Sin(x * 0.11 + 2.0);
    if (y >= shore) {
        out = Mix(Hex(0x16112a), Hex(0x0a0814), Clamp01((y - shore) / 20));
        return true;
    }
    for (const Pine &p : kPines) {
        const double t = (p.base - y) / p.height;  // 0 at the foot, 1 at the tip
        if (t < 0 || t > 1) continue;
        const double tier = t * 5 - std::floor(t * 5);
        const double half = p.halfWidth * (1 - t) * (0.55 + 0.45 * (1 - tier)) / kAspect;
        const double trunk = (t < 0.12) ? 1.2 : 0;
        if (std::fabs(x - p.x) < std::max(half, trunk)) {
            out = Hex(0x120e22);
            return true;
        }
    }
    return false;
}

const Balloon kBigBalloon = {
    84, 190, 40, 84, 8, kAspect, Hex(0xd8483a), Hex(0xf2e2c0), Hex(0x1f6a78), 290, 303, 8, 0.55, true, 10, 0.45,
};

const Balloon kSmallBalloon = {
    158, 118, 8, 17, 2, kAspect, Hex(0x2f8f9a), Hex(0xf0d890), Hex(0x8a3a4a), 137.5, 140, 2, 0.4, true, 6, 0.45,
};

Rgb ScenePoint(double x, double y) {
    Rgb c;
    if (y < kHorizon) {
        c = SkyWithSun(x, y);
        DrawStars(x, y, c);
        DrawMoon(x, y, c);
        DrawClouds(x, y, c);
        DrawMountains(x, y, c);
    } else {
        c = Lake(x, y);
    }
    // A band of rose mist lies on the water where it meets the mountains.
    const double mist = (y - kHorizon) / 5.0;
    c = Mix(c, Hex(0xc88aa4), 0.4 * Exp(-mist * mist));
    DrawShore(x, y, c);
    for (const Balloon *b : {&kSmallBalloon, &kBigBalloon}) {
        const Hit hit = DrawBalloon(*b, x, y);
        if (hit.inside) c = hit.colour;
    }
    return c;
}

struct Rgb8 {
    uint8_t r, g, b;
    bool operator<(const Rgb8 &o) const { return (r << 16 | g << 8 | b) < (o.r << 16 | o.g << 8 | o.b); }
    bool operator==(const Rgb8 &o) const { return r == o.r && g == o.g && b == o.b; }
};

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

// Renders with 4 x 4 samples per pixel; stars and other one-pixel details are
// evaluated on the pixel grid so that they stay crisp.
std::vector<Rgb8> RenderPicture() {
    std::vector<Rgb8> pixels(kWidth * kHeight);
    constexpr int kSub = 4;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    sum = Add(sum, ScenePoint(px + (sx + 0.5) / kSub, py + (sy + 0.5) / kSub));
            sum = Scale(sum, 1.0 / (kSub * kSub));
            pixels[py * kWidth + px] = {ToByte(sum.r), ToByte(sum.g), ToByte(sum.b)};
        }
    }
    return pixels;
}

// Palette building and mapping, shared by the picture and the icon.

struct WeightedColour {
    Rgb8 colour;
    uint32_t count;
};

double Distance(const Rgb8 &a, const Rgb8 &b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// A box of the median cut: a range of the histogram's colours.
struct Box {
    size_t begin, end;
};

int Channel(const Rgb8 &c, int ch) { return ch == 0 ? c.r : (ch == 1 ? c.g : c.b); }

// The box's weighted squared error over the three channels, and in axis the channel
// that contributes most.
double BoxError(const std::vector<WeightedColour> &colours, const Box &box, int &axis) {
    double best = -1;
    double total = 0;
    for (int ch = 0; ch < 3; ++ch) {
        double n = 0, s = 0, s2 = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            const double v = Channel(colours[i].colour, ch);
            n += colours[i].count;
            s += v * colours[i].count;
            s2 += v * v * colours[i].count;
        }
        const double err = (s2 - s * s / n) * (ch == 0 ? 3 : (ch == 1 ? 4 : 2));
        total += err;
        if (err > best) {
            best = err;
            axis = ch;
        }
    }
    return total;
}

// Splits the box with the largest error at its weighted median along its worst channel
// (colours sorted in place) until there are size boxes or none can be split.
std::vector<Box> MedianCut(std::vector<WeightedColour> &colours, size_t size) {
    std::vector<Box> boxes{{0, colours.size()}};
    while (boxes.size() < size) {
        size_t pick = boxes.size();
        double worst = 0;
        int pickAxis = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int axis = 0;
            const double err = BoxError(colours, boxes[i], axis);
            if (err > worst) {
                worst = err;
                pick = i;
                pickAxis = axis;
            }
        }
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        std::stable_sort(colours.begin() + box.begin, colours.begin() + box.end,
                         [&](const WeightedColour &a, const WeightedColour &b) {
                             return Channel(a.colour, pickAxis) < Channel(b.colour, pickAxis);
                         });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
        uint64_t run = 0;
        size_t split = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            run += colours[i].count;
            split = i + 1;
            if (run * 2 >= total) break;
        }
        boxes[pick] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    return boxes;
}

// Moves each palette entry to the weighted mean of the colours nearest to it, rounds times.
void RefineByKMeans(const std::vector<WeightedColour> &colours, std::vector<Rgb8> &palette, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> n(palette.size()), r(palette.size()), g(palette.size()), b(palette.size());
        for (const WeightedColour &wc : colours) {
            size_t best = 0;
            double bestD = 1e30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const double d = Distance(wc.colour, palette[i]);
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            n[best] += wc.count;
            r[best] += wc.colour.r * double(wc.count);
            g[best] += wc.colour.g * double(wc.count);
            b[best] += wc.colour.b * double(wc.count);
        }
        for (size_t i = 0; i < palette.size(); ++i)
            if (n[i] > 0)
                palette[i] = {ToByte(r[i] / n[i] / 255), ToByte(g[i] / n[i] / 255), ToByte(b[i] / n[i] / 255)};
    }
}

// Median cut on the box with the largest squared error, then a few rounds of k-means.
std::vector<Rgb8> BuildPalette(const std::vector<Rgb8> &pixels, size_t size) {
    std::map<Rgb8, uint32_t> histogram;
    for (const Rgb8 &p : pixels) ++histogram[p];
    std::vector<WeightedColour> colours;
    for (const auto &[c, n] : histogram) colours.push_back({c, n});

    std::vector<Rgb8> palette;
    for (const Box &box : MedianCut(colours, size)) {
        double n = 0, r = 0, g = 0, b = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            n += colours[i].count;
            r += colours[i].colour.r * double(colours[i].count);
            g += colours[i].colour.g * double(colours[i].count);
            b += colours[i].colour.b * double(colours[i].count);
        }
        palette.push_back({ToByte(r / n / 255), ToByte(g / n / 255), ToByte(b / n / 255)});
    }
    RefineByKMeans(colours, palette, 6);

    // Darkest first, so that the table reads as ramps.
    std::stable_sort(palette.begin(), palette.end(), [](const Rgb8 &a, const Rgb8 &b) {
        const int la = 3 * a.r + 4 * a.g + 2 * a.b, lb = 3 * b.r + 4 * b.g + 2 * b.b;
        return la != lb ? la < lb : a < b;
    });
    while (palette.size() < size) palette.push_back({0, 0, 0});
    return palette;
}

std::vector<uint8_t> MapToPalette(const std::vector<Rgb8> &pixels, const std::vector<Rgb8> &palette) {
    std::map<Rgb8, uint8_t> cache;
    std::vector<uint8_t> indices(pixels.size());
    for (size_t p = 0; p < pixels.size(); ++p) {
        auto it = cache.find(pixels[p]);
        if (it == cache.end()) {
            size_t best = 0;
            double bestD = 1e30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const double d = Distance(pixels[p], palette[i]);
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            it = cache.emplace(pixels[p], static_cast<uint8_t>(best)).first;
        }
        indices[p] = it->second;
    }
    return indices;
}

// Little-endian output and the picture's file image.

void Put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

void Patch32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BITMAPINFOHEADER (no resolution; every colour of the table important) followed by
// the colour table as blue, green, red and a zero byte per entry.
void PutInfoAndColours(std::vector<uint8_t> &out, int width, int height, int bits, uint32_t compression,
                       uint32_t image_size, uint32_t colours_used, const std::vector<Rgb8> &palette) {
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, compression);
    Put32(out, image_size);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, colours_used);
    Put32(out, colours_used);
    for (const Rgb8 &c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
}

// BI_RLE8: encoded runs for repeats of three or more, absolute runs (padded to an
// even length) for stretches of varied pixels, single runs for leftovers of one or
// two; every row ends with end-of-row and the stream with end-of-bitmap.
std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t> &indices, int width, int height) {
    std::vector<uint8_t> out;
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t *line = &indices[static_cast<size_t>(row) * width];
        auto runAt = [&](int i) {
            int n = 1;
            while (i + n < width && n < 255 && line[i + n] == line[i]) ++n;
            return n;
        };
        int i = 0;
        while (i < width) {
            const int run = runAt(i);
            if (run >= 3) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(line[i]);
                i += run;
                continue;
            }
            int j = i;
            while (j < width && j - i < 255 && runAt(j) < 3) j += runAt(j) > 1 && j - i + 2 <= 255 ? 2 : 1;
            int length = j - i;
            if (length >= 3) {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(length));
                out.insert(out.end(), line + i, line + j);
                if (length % 2) out.push_back(0);
            } else {
                for (int k = i; k < j; ++k) {
                    out.push_back(1);
                    out.push_back(line[k]);
                }
            }
            i = j;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

std::vector<uint8_t> BuildPicture() {
    const std::vector<Rgb8> pixels = RenderPicture();
    const std::vector<Rgb8> palette = BuildPalette(pixels, 256);
    const std::vector<uint8_t> indices = MapToPalette(pixels, palette);
    const std::vector<uint8_t> stream = EncodeRle8(indices, kWidth, kHeight);

    constexpr uint32_t kOffBits = 14 + 40 + 4 * 256;
    constexpr uint32_t kTail = 8;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, kOffBits + static_cast<uint32_t>(stream.size()) + kTail);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, kOffBits);
    PutInfoAndColours(out, kWidth, kHeight, 8, 1 /* BI_RLE8 */, static_cast<uint32_t>(stream.size()), 256, palette);
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), kTail, 0);
    return out;
}

// The icon: the balloon alone, outlined, over a transparent mask.

// Index 0 is black for the transparent pixels; the rest are the balloon's ramps.
const std::vector<Rgb8> kIconPalette = {
    {0x00, 0x00, 0x00}, {0x2a, 0x18, 0x30}, {0x7a, 0x1e, 0x2a}, {0xb0, 0x32, 0x2a},
    {0xdc, 0x4a, 0x38}, {0xf4, 0x84, 0x64}, {0x9c, 0x88, 0x6c}, {0xd8, 0xc6, 0xa0},
    {0xf4, 0xe6, 0xc4}, {0xff, 0xfa, 0xec}, {0x14, 0x4a, 0x56}, {0x2a, 0x86, 0x92},
    {0x5a, 0x34, 0x22}, {0x9a, 0x62, 0x36}, {0x7c, 0x5c, 0x70}, {0xff, 0xb0, 0x70},
};
constexpr uint8_t kIconOutline = 1;

constexpr int kIconSize = 32;

// The balloon at 4 x 4 samples a pixel: a pixel at least half covered is opaque and
// takes the covered samples' mean colour.
void RenderIcon(std::vector<Rgb8> &colours, std::vector<bool> &opaque) {
    const Balloon balloon = {
        16, 12, 11.5, 12, 3.5, 1.0, Hex(0xe0503e), Hex(0xf6e8c8), Hex(0x1f6a78), 27, 31, 4.5, 0.5, false, 6, 1.0,
    };
    colours.assign(kIconSize * kIconSize, Rgb8{});
    opaque.assign(kIconSize * kIconSize, false);
    constexpr int kSub = 4;
    for (int py = 0; py < kIconSize; ++py) {
        for (int px = 0; px < kIconSize; ++px) {
            Rgb sum{0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const Hit hit = DrawBalloon(balloon, px + (sx + 0.5) / kSub, py + (sy + 0.5) / kSub);
                    if (hit.inside) {
                        sum = Add(sum, hit.colour);
                        ++covered;
                    }
                }
            if (covered * 2 >= kSub * kSub) {
                sum = Scale(sum, 1.0 / covered);
                const Rgb8 c{ToByte(sum.r), ToByte(sum.g), ToByte(sum.b)};
                colours[py * kIconSize + px] = c;
                opaque[py * kIconSize + px] = true;
            }
        }
    }
}

// The transparent pixels next to an opaque one (left, right, above, below).
std::vector<bool> IconOutline(const std::vector<bool> &opaque) {
    std::vector<bool> outline(kIconSize * kIconSize);
    for (int py = 0; py < kIconSize; ++py)
        for (int px = 0; px < kIconSize; ++px) {
            if (opaque[py * kIconSize + px]) continue;
            for (const auto &[ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = px + ox, ny = py + oy;
                if (nx >= 0 && nx < kIconSize && ny >= 0 && ny < kIconSize && opaque[ny * kIconSize + nx])
                    outline[py * kIconSize + px] = true;
            }
        }
    return outline;
}

// The icon's image: its header (twice the height: colour and mask), the 16 colours,
// the 4-bit colour rows and the 1-bit mask rows (set: transparent), bottom row first.
std::vector<uint8_t> IconImage(const std::vector<uint8_t> &indices, const std::vector<bool> &opaque) {
    std::vector<uint8_t> image;
    PutInfoAndColours(image, kIconSize, kIconSize * 2, 4, 0 /* BI_RGB */, 640, 0, kIconPalette);
    for (int row = kIconSize - 1; row >= 0; --row)
        for (int px = 0; px < kIconSize; px += 2)
            image.push_back(
                static_cast<uint8_t>(indices[row * kIconSize + px] << 4 | indices[row * kIconSize + px + 1]));
    for (int row = kIconSize - 1; row >= 0; --row)
        for (int byte = 0; byte < 4; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (!opaque[row * kIconSize + byte * 8 + bit]) bits |= 0x80 >> bit;
            image.push_back(bits);
        }
    return image;
}

std::vector<uint8_t> BuildIcon() {
    std::vector<Rgb8> colours;
    std::vector<bool> opaque;
    RenderIcon(colours, opaque);
    // A dark outline around the shape keeps it readable on light and dark desktops.
    const std::vector<bool> outline = IconOutline(opaque);
    std::vector<uint8_t> indices = MapToPalette(colours, kIconPalette);
    for (int i = 0; i < kIconSize * kIconSize; ++i) {
        if (outline[i]) {
            indices[i] = kIconOutline;
            opaque[i] = true;
        } else if (!opaque[i]) {
            indices[i] = 0;
        }
    }
    const std::vector<uint8_t> image = IconImage(indices, opaque);

    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, 1);  // one image
    out.push_back(kIconSize);
    out.push_back(kIconSize);
    out.push_back(16);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, static_cast<uint32_t>(image.size()));
    Put32(out, 6 + 16);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// The sound: struck bell-like notes mixed in floating point, then 8-bit PCM.

constexpr int kRate = 8000;
constexpr int kSamples = 33208;

struct Note {
    double start;  // seconds
    double frequency;
    double gain;
};

// A rising F major seventh, struck like small bells, then left to ring out.
const Note kNotes[] = {
    {0.00, 349.23, 0.9}, {0.22, 440.00, 0.8},  {0.44, 523.25, 0.75},
    {0.66, 659.26, 0.7}, {1.10, 698.46, 0.55}, {1.10, 174.61, 0.5},
};

struct Partial {
    double ratio, gain, decay;  // decay time constant in seconds
};

const Partial kPartials[] = {
    {1.0, 1.0, 1.4},
    {2.0, 0.32, 0.7},
    {3.0, 0.10, 0.35},
    {4.2, 0.05, 0.2},
};

std::vector<uint8_t> BuildSound() {
    std::vector<double> mix(kSamples, 0.0);
    for (const Note &note : kNotes) {
        const int first = static_cast<int>(note.start * kRate);
        for (int i = first; i < kSamples; ++i) {
            const double t = double(i - first) / kRate;
            const double attack = t < 0.02 ? 0.5 - 0.5 * Cos(kPi * t / 0.02) : 1.0;
            double v = 0;
            for (const Partial &p : kPartials) {
                if (note.frequency * p.ratio >= kRate / 2.0 * 0.9) continue;
                v += p.gain * Exp(-t / p.decay) * Sin(2 * kPi * note.frequency * p.ratio * t);
            }
            mix[i] += note.gain * attack * v;
        }
    }
    // The clip fades to silence over its last 0.8 s so that it ends without a click.
    const int fadeStart = kSamples - static_cast<int>(0.8 * kRate);
    for (int i = fadeStart; i < kSamples; ++i) {
        const double t = double(i - fadeStart) / (kSamples - 1 - fadeStart);
        mix[i] *= 0.5 + 0.5 * Cos(kPi * t);
    }
    double peak = 0;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    const double gain = 0.85 * 127 / peak;

    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, kRate);
    Put32(out, kRate);
    Put16(out, 1);
    Put16(out, 8);
    PutTag(out, "data");
    Put32(out, kSamples);
    // Triangular dither keeps the quiet tail smooth at 8 bits; it fades in and out with
    // the clip so that the first and last samples sit exactly at the silence level.
    Lcg rng{7u};
    for (int i = 0; i < kSamples; ++i) {
        const double edge = std::min(1.0, std::min(i, kSamples - 1 - i) / 400.0);
        const double dither = (rng.Unit() - rng.Unit()) * edge;
        const long level = 128 + std::lround(mix[i] * gain + dither);
        out.push_back(static_cast<uint8_t>(std::clamp(level, 0L, 255L)));
    }
    PutTag(out, "LIST");
    Put32(out, 74);
    PutTag(out, "INFO");
    PutTag(out, "ISFT");
    Put32(out, 62);
    char text[62] = {};
    std::snprintf(text, sizeof text, "Splash assetgen 1.0");
    out.insert(out.end(), text, text + sizeof text);
    Patch32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <outdir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"picture.bmp", BuildPicture()},
        {"sound.wav", BuildSound()},
        {"splash.ico", BuildIcon()},
    };
    for (const auto &file : files) {
        if (!WriteFile(dir + "/" + file.name, file.bytes)) {
            std::fprintf(stderr, "assetgen: cannot write %s/%s\n", dir.c_str(), file.name);
            return 1;
        }
    }
    return 0;
}

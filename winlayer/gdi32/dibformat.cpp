// DIB pixel formats: header checks, colour tables, and uncompressed rows of every bit
// count decoded into and encoded from a Surface. Sizes are computed in 64 bits and
// refused when they leave 32 bits, so nothing downstream can overflow.
#include "gdi32/dibformat.h"

#include "common/bands.h"
#include "common/byte_reader.h"
#include "gdi32/colorlookup.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rowconvert.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace winlayer::gdi {
namespace {

DWORD ReadDword(const uint8_t *p) { return Le32(p); }

bool IsContiguous(DWORD mask) {
    if (mask == 0) return true;
    while (!(mask & 1)) mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

// One colour channel of a bitfield pixel: where it sits and how wide it is.
struct Channel {
    int shift = 0;
    int width = 0;
};

Channel ChannelOf(DWORD mask) {
    Channel c;
    if (mask == 0) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + c.width < 32 && ((mask >> (c.shift + c.width)) & 1)) ++c.width;
    return c;
}

uint32_t ScaleFrom8(uint32_t value, int width) {
    if (width == 0) return 0;
    if (width >= 8) return value << (width - 8);
    return value >> (8 - width);
}

struct Channels {
    Channel r, g, b;
};

Channels ChannelsOf(const DibFormat &format) {
    return {ChannelOf(format.masks[0]), ChannelOf(format.masks[1]), ChannelOf(format.masks[2])};
}

uint32_t EncodeBitfield(uint32_t rgb, const DibFormat &format, const Channels &ch) {
    const uint32_t r = (ScaleFrom8((rgb >> 16) & 0xFF, ch.r.width) << ch.r.shift) & format.masks[0];
    const uint32_t g = (ScaleFrom8((rgb >> 8) & 0xFF, ch.g.width) << ch.g.shift) & format.masks[1];
    const uint32_t b = (ScaleFrom8(rgb & 0xFF, ch.b.width) << ch.b.shift) & format.masks[2];
    return r | g | b;
}

// The DIB row that holds surface row y.
size_t StoredRow(const DibFormat &format, int y) {
    return static_cast<size_t>(format.top_down ? y : format.height - 1 - y);
}

std::vector<uint32_t> MakeTable(std::initializer_list<uint32_t> colors) { return colors; }

}  // namespace

size_t DibStride(int width, int bit_count) {
    if (width <= 0 || bit_count <= 0) return 0;
    const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bit_count);
    const uint64_t stride = ((bits + 31) / 32) * 4;
    return stride > 0xFFFFFFFFu ? 0 : static_cast<size_t>(stride);
}

bool ParseDibFormat(const void *header, DibFormat *format) {
    if (!header || !format) return false;
    const auto *bytes = static_cast<const uint8_t *>(header);
    DibFormat f;
    f.header_size = ReadDword(bytes);
    WORD planes = 0;
    if (f.header_size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, bytes, sizeof core);
        f.core = true;
        f.width = core.bcWidth;
        f.height = core.bcHeight;
        planes = core.bcPlanes;
        f.bit_count = core.bcBitCount;
        f.color_count = f.bit_count <= 8 ? (DWORD{1} << f.bit_count) : 0;
    } else if (f.header_size >= sizeof(BITMAPINFOHEADER)) {
        // Every longer header (the versions with masks, the long OS/2 form, sizes no
        // version has) begins with the 40 bytes of an info header; the rest is skipped.
        BITMAPINFOHEADER info;
        std::memcpy(&info, bytes, sizeof info);
        if (info.biHeight == 0 || info.biHeight == INT32_MIN) return false;
        f.width = info.biWidth;
        f.height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
        f.top_down = info.biHeight < 0;
        planes = info.biPlanes;
        f.bit_count = info.biBitCount;
        f.compression = info.biCompression;
        f.size_image = info.biSizeImage;
        f.color_count = info.biClrUsed ? info.biClrUsed : (f.bit_count <= 8 ? (DWORD{1} << f.bit_count) : 0);
    } else {
        return false;
    }
    // The platform reads only a plane count of zero as wrong.
    if (f.width <= 0 || f.height <= 0 || planes == 0) return false;
    switch (f.bit_count) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return false;
    }
    f.table_offset = f.header_size;
    switch (f.compression) {
        case BI_RGB:
            if (f.bit_count == 16) f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
            if (f.bit_count == 24 || f.bit_count == 32) f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
            break;
        case BI_RLE8:
            if (f.bit_count != 8 || f.top_down) return false;
            break;
        case BI_RLE4:
            if (f.bit_count != 4 || f.top_down) return false;
            break;
        case BI_BITFIELDS:
            if (f.bit_count != 16 && f.bit_count != 32) return false;
            // A 40-byte header is followed by the masks; longer ones hold them at byte 40.
            for (int i = 0; i < 3; ++i) f.masks[i] = ReadDword(bytes + 40 + 4 * i);
            if (f.header_size == sizeof(BITMAPINFOHEADER)) f.table_offset += 12;
            for (DWORD mask : f.masks)
                if (!IsContiguous(mask)) return false;
            if (f.bit_count == 16 && ((f.masks[0] | f.masks[1] | f.masks[2]) >> 16)) return false;
            break;
        default: return false;
    }
    if (int64_t{f.width} * int64_t{f.height} > kMaxSurfacePixels) return false;
    f.stride = DibStride(f.width, f.bit_count);
    const uint64_t image = static_cast<uint64_t>(f.stride) * static_cast<uint64_t>(f.height);
    if (f.stride == 0 || image > 0xFFFFFFFFu) return false;
    f.image_bytes = static_cast<size_t>(image);
    *format = f;
    return true;
}

DWORD UsableColorCount(const DibFormat &format) {
    if (format.bit_count > 8) return 0;
    const DWORD limit = DWORD{1} << format.bit_count;
    return format.color_count < limit ? format.color_count : limit;
}

bool ReadColorTable(const BITMAPINFO *info, const DibFormat &format, UINT usage,
                    const std::vector<PALETTEENTRY> &palette, std::vector<uint32_t> *colors) {
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    const DWORD count = UsableColorCount(format);
    const auto *table = reinterpret_cast<const uint8_t *>(info) + format.table_offset;
    colors->assign(count, 0);
    // An index past the palette's end wraps, as the platform wraps it: modulo the
    // palette's length, or the table's when that is shorter.
    const size_t wrap = std::min<size_t>(palette.size(), count);
    for (DWORD i = 0; i < count; ++i) {
        if (usage == DIB_PAL_COLORS) {
            WORD index;
            std::memcpy(&index, table + 2 * i, sizeof index);
            if (index >= palette.size() && wrap == 0) continue;
            const PALETTEENTRY &e = palette[index < palette.size() ? index : index % wrap];
            (*colors)[i] = (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
        } else if (format.core) {
            const uint8_t *t = table + 3 * i;  // RGBTRIPLE: blue, green, red
            (*colors)[i] = (uint32_t{t[2]} << 16) | (uint32_t{t[1]} << 8) | t[0];
        } else {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, sizeof q);
            (*colors)[i] = RgbFromQuad(q);
        }
    }
    return true;
}

bool DecodeDibRows(const DibFormat &format, const std::vector<uint32_t> &colors, const uint8_t *bits, size_t size,
                   Surface *out) {
    if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
    if (!bits || size < format.image_bytes) return false;
    out->Resize(format.width, format.height);
    // An index past the colour table is black.
    IndexedColors table;
    if (format.bit_count <= 8)
        MakeIndexedColors(colors.data(), std::min(colors.size(), size_t{1} << format.bit_count), &table);
    ForRowBands(format.height, int64_t{format.width} * format.height, kDecodeBandPixels, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            DecodeDibRow(format, &table, bits + StoredRow(format, y) * format.stride, format.width, out->Row(y));
    });
    return true;
}

void DecodeDibRow(const DibFormat &format, const IndexedColors *table, const uint8_t *row, int count, uint32_t *dst) {
    switch (format.bit_count) {
        case 1: ConvertIndexed1(row, count, *table, dst); break;
        case 4: ConvertIndexed4(row, count, *table, dst); break;
        case 8: ConvertIndexed8(row, count, *table, dst); break;
        case 16: {
            const ChannelScale scales[3] = {ScaleOfMask(format.masks[0]), ScaleOfMask(format.masks[1]),
                                            ScaleOfMask(format.masks[2])};
            ConvertBitfields16(row, count, scales, dst);
            break;
        }
        case 24: ConvertRgb24(row, count, dst); break;
        case 32:
            if (IsNativeLayout(format)) {
                std::memcpy(dst, row, 4 * static_cast<size_t>(count));
            } else {
                const ChannelScale scales[3] = {ScaleOfMask(format.masks[0]), ScaleOfMask(format.masks[1]),
                                                ScaleOfMask(format.masks[2])};
                ConvertBitfields32(row, count, scales, dst);
            }
            break;
    }
}

uint32_t QuantizedColor(uint32_t rgb) { return (rgb & 0xF8F8F8) | 0x040404; }

size_t NearestColor(const std::vector<uint32_t> &table, uint32_t rgb) {
    size_t best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        const int dr = static_cast<int>((table[i] >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
        const int dg = static_cast<int>((table[i] >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
        const int db = static_cast<int>(table[i] & 0xFF) - static_cast<int>(rgb & 0xFF);
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// Rows [first, last) of `src` encoded into `out` in `format`, colour indices from index_of.
template <typename IndexOf>
void EncodeRows(const DibFormat &format, const Surface &src, uint8_t *out, int first, int last, const Channels &ch,
                IndexOf index_of_entry) {
    auto index_of = [&](uint32_t rgb) { return static_cast<uint8_t>(index_of_entry(rgb)); };
    for (int y = first; y < last; ++y) {
        uint8_t *row = out + StoredRow(format, y) * format.stride;
        const uint32_t *s = src.Row(y);
        for (int x = 0; x < format.width; ++x) {
            const uint32_t rgb = s[x] & 0xFFFFFF;
            switch (format.bit_count) {
                case 1: row[x / 8] |= static_cast<uint8_t>((index_of(rgb) & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<uint8_t>((index_of(rgb) & 0xF) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = index_of(rgb); break;
                case 16: {
                    const uint32_t v = EncodeBitfield(rgb, format, ch);
                    row[2 * x] = static_cast<uint8_t>(v);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                }
                case 24:
                    row[3 * x] = static_cast<uint8_t>(rgb);
                    row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
                    row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
                    break;
                case 32: {
                    const uint32_t v = IsNativeLayout(format) ? s[x] : EncodeBitfield(rgb, format, ch);
                    std::memcpy(row + 4 * x, &v, sizeof v);
                    break;
                }
            }
        }
    }
}

bool EncodeDibRows(const DibFormat &format, const std::vector<uint32_t> &table, const Surface &src, uint8_t *out,
                   size_t size, bool exact) {
    if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
    if (!out || size < format.image_bytes || src.width != format.width || src.height != format.height) return false;
    if (format.bit_count <= 8 && table.empty()) return false;
    std::memset(out, 0, format.image_bytes);
    const Channels ch = ChannelsOf(format);
    std::optional<ColorLookup> lookup;
    if (format.bit_count <= 8) lookup.emplace(table, format.bit_count == 8 && !exact);
    // Rows are encoded on their own, in bands side by side when the capture is large; the
    // bands then share one lookup, found whole first.
    const int64_t pixels = int64_t{format.width} * format.height;
    const bool share = lookup && RowBandsShared(format.height, pixels, kDecodeBandPixels);
    if (share) lookup->FindAll();
    if (!share && lookup) {
        EncodeRows(format, src, out, 0, format.height, ch, [&](uint32_t rgb) { return lookup->IndexOf(rgb); });
        return true;
    }
    ForRowBands(format.height, pixels, kDecodeBandPixels, [&](int first, int last) {
        EncodeRows(format, src, out, first, last, ch,
                   [&](uint32_t rgb) { return lookup ? lookup->IndexOfFound(rgb) : 0; });
    });
    return true;
}

const std::vector<uint32_t> &MonochromeTable() {
    static const std::vector<uint32_t> table = MakeTable({0x000000, 0xFFFFFF});
    return table;
}

const std::vector<uint32_t> &VgaTable16() {
    static const std::vector<uint32_t> table =
        MakeTable({0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0, 0xFF0000,
                   0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
    return table;
}

// The twenty static colours at both ends, and between them a 3-3-2 colour cube.
const RGBQUAD *SystemColorTable256() {
    static const std::vector<RGBQUAD> table = [] {
        std::vector<RGBQUAD> t(256);
        for (int i = 0; i < 10; ++i)
            t[i] = QuadFromRgb(kStaticColors[i]), t[246 + i] = QuadFromRgb(kStaticColors[10 + i]);
        for (uint32_t i = 10; i < 246; ++i)
            t[i] = QuadFromRgb((((i & 7) << 5) << 16) | ((((i >> 3) & 7) << 5) << 8) | (((i >> 6) & 3) << 6));
        return t;
    }();
    return table.data();
}

bool IsNativeLayout(const DibFormat &format) {
    return format.bit_count == 32 && format.masks[0] == 0xFF0000 && format.masks[1] == 0xFF00 &&
           format.masks[2] == 0xFF;
}

}  // namespace winlayer::gdi

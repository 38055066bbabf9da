// The program's icon: the user's image fitted into squares of 16, 32 and 48 pixels
// (32-bit colour with an AND mask, as every Windows version reads them) and 256 pixels
// (PNG, as Windows Vista and later read the large size), in one .ico file.
#include "decode.h"

namespace splashconv {

namespace {

constexpr int kSizes[] = {16, 32, 48, 256};
constexpr int kPngFrom = 256;  // this size and up are stored as PNG
constexpr size_t kDirectoryEntry = 16;

void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes *b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

// The image scaled to fit the square, centred on transparency.
Magick::Image Square(const Magick::Image &source, int side) {
    Magick::Image image = source;
    image.alphaChannel(Magick::SetAlphaChannel);
    image.filterType(Magick::LanczosFilter);
    image.resize(Magick::Geometry(side, side));
    image.backgroundColor(Magick::Color("transparent"));
    image.extent(Magick::Geometry(side, side), Magick::CenterGravity);
    return image;
}

// BITMAPINFOHEADER with the doubled height of colour and mask, bottom-up BGRA rows,
// then the mask: a set bit where the pixel is fully transparent.
Bytes BitmapImage(Magick::Image &image, int side) {
    std::vector<uint8_t> bgra(static_cast<size_t>(side) * side * 4);
    image.write(0, 0, side, side, "BGRA", Magick::CharPixel, bgra.data());
    const size_t maskStride = ((side + 31) / 32) * 4;
    Bytes out;
    Put32(&out, 40);
    Put32(&out, side);
    Put32(&out, 2 * side);
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 0);  // BI_RGB
    Put32(&out, static_cast<uint32_t>(side * side * 4 + maskStride * side));
    for (int i = 0; i < 4; ++i) Put32(&out, 0);
    for (int y = side - 1; y >= 0; --y)
        out.insert(out.end(), bgra.begin() + static_cast<size_t>(y) * side * 4,
                   bgra.begin() + static_cast<size_t>(y + 1) * side * 4);
    for (int y = side - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < side; ++x)
            if (bgra[(static_cast<size_t>(y) * side + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes PngImage(Magick::Image &image) {
    Magick::Blob blob;
    image.magick("PNG32");
    image.write(&blob);
    const uint8_t *p = static_cast<const uint8_t *>(blob.data());
    return Bytes(p, p + blob.length());
}

}  // namespace

bool ConvertIcon(const std::string &input, const std::string &output, std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    Magick::Image source;
    if (!DecodeImage(data, &source, error)) return false;

    std::vector<Bytes> images;
    try {
        for (int side : kSizes) {
            Magick::Image square = Square(source, side);
            images.push_back(side >= kPngFrom ? PngImage(square) : BitmapImage(square, side));
        }
    } catch (const Magick::Exception &e) {
        *error = std::string("cannot scale the icon: ") + e.what();
        return false;
    }

    Bytes ico;
    Put16(&ico, 0);
    Put16(&ico, 1);  // icon, not cursor
    Put16(&ico, static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + kDirectoryEntry * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = kSizes[i];
        ico.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));  // 0 stands for 256
        ico.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));
        ico.push_back(0);  // no colour table
        ico.push_back(0);
        Put16(&ico, 1);
        Put16(&ico, 32);
        Put32(&ico, static_cast<uint32_t>(images[i].size()));
        Put32(&ico, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const Bytes &image : images) ico.insert(ico.end(), image.begin(), image.end());
    OutputFile file(output);
    return file.Write(ico, error) && file.Commit(error);
}

}  // namespace splashconv

// A PNG read by libpng a row at a time, from the chunks that make its pixels only, as
// 8-bit RGBA: palettes, grey and low bit depths expanded, 16 bits scaled down, an alpha
// of 1 added where the image has none. libpng reports errors by longjmp, so every call
// into it happens in a function of plain locals that sets the jump first.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "decode.h"

namespace splashconv {

namespace {

// What libpng's callbacks reach: the bytes to hand over and the last error.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Bytes *data = nullptr;
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t range = 0, offset = 0;  // the next byte: ranges[range].first + offset
    char message[256] = {};
};

void Fail(png_structp png, png_const_charp message) {
    PngState *state = static_cast<PngState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// Hands over the kept ranges' bytes in order; running out is a truncated file.
void Read(png_structp png, png_bytep out, png_size_t length) {
    PngState *state = static_cast<PngState *>(png_get_io_ptr(png));
    while (length > 0) {
        if (state->range == state->ranges.size()) png_error(png, "the file ends early");
        const auto &[from, size] = state->ranges[state->range];
        const size_t n = std::min(length, size - state->offset);
        std::memcpy(out, state->data->data() + from + state->offset, n);
        out += n, length -= n, state->offset += n;
        if (state->offset == size) ++state->range, state->offset = 0;
    }
}

// The header and the transformations to 8-bit RGBA; *interlaced when the rows come in
// passes. False on a damaged header.
bool Start(PngState *state, bool *interlaced) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_read_fn(state->png, state, Read);
    png_set_user_limits(state->png, 16384, 16384);
    png_read_info(state->png, state->info);
    *interlaced = png_get_interlace_type(state->png, state->info) != PNG_INTERLACE_NONE;
    if (*interlaced) return true;
    png_set_expand(state->png);
    png_set_scale_16(state->png);
    png_set_gray_to_rgb(state->png);
    png_set_add_alpha(state->png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(state->png, state->info);
    return png_get_rowbytes(state->png, state->info) == 4 * size_t{png_get_image_width(state->png, state->info)};
}

bool ReadRow(PngState *state, png_bytep row) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_row(state->png, row, nullptr);
    return true;
}

class PngSource : public RowSource {
public:
    ~PngSource() override { png_destroy_read_struct(&state_.png, &state_.info, nullptr); }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Row(int y, float *rgba, std::string *error) override {
        while (next_ <= y) {
            if (!ReadRow(&state_, row_.data())) {
                *error = std::string("damaged or truncated PNG image: ") + state_.message;
                return false;
            }
            ++next_;
        }
        for (int x = 0; x < width_; ++x) {
            const uint8_t *p = &row_[static_cast<size_t>(x) * 4];
            const float a = p[3] / 255.0f;
            float *q = &rgba[static_cast<size_t>(x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = p[c] / 255.0f * a;
            q[3] = a;
        }
        return true;
    }

    // False with the reason on a damaged header; *interlaced leaves the image to another reader.
    bool Open(const Bytes &png, bool *interlaced, std::string *error) {
        state_.data = &png;
        state_.ranges = PixelChunks(png);
        state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, Fail, Ignore);
        if (state_.png != nullptr) state_.info = png_create_info_struct(state_.png);
        if (state_.info == nullptr) {
            *error = "out of memory for the PNG reader";
            return false;
        }
        if (!Start(&state_, interlaced)) {
            *error = state_.message;
            return false;
        }
        width_ = static_cast<int>(png_get_image_width(state_.png, state_.info));
        height_ = static_cast<int>(png_get_image_height(state_.png, state_.info));
        row_.assign(static_cast<size_t>(width_) * 4, 0);
        return true;
    }

private:
    PngState state_;
    int width_ = 0, height_ = 0, next_ = 0;
    std::vector<uint8_t> row_;
};

}  // namespace

std::unique_ptr<RowSource> PngRows(const Bytes &png, std::string *error) {
    auto source = std::make_unique<PngSource>();
    bool interlaced = false;
    if (!source->Open(png, &interlaced, error)) return nullptr;
    if (interlaced) return nullptr;
    return source;
}

}  // namespace splashconv

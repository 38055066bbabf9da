// A memory DC holding a new bitmap, the pixels of which the layer's tests set and read
// straight: what the GDI tests draw onto and compare; and a test with a fresh layer and
// a screen DC.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "gdi32/gdi_private.h"

// A memory DC holding a new bitmap (32 bits unless given), filled by a function of
// (x, y) in 0x00RRGGBB, white by default.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ stock = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h, std::function<uint32_t(int, int)> fill = nullptr, WORD bits = 32) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(w, h, 1, bits, nullptr);
        stock = SelectObject(dc, bitmap);
        Fill(fill ? fill : [](int, int) { return 0xFFFFFFu; });
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    ~Canvas() {
        SelectObject(dc, stock);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    winlayer::Surface &Pixels() { return winlayer::gdi::LookupBitmap(bitmap)->surface; }
    void Fill(const std::function<uint32_t(int, int)> &fill) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Pixels().Row(y)[x] = fill(x, y);
    }
    uint32_t At(int x, int y) { return Pixels().Row(y)[x]; }
};

// A test that starts from a fresh layer with a 1024 x 768 screen DC, and resets the layer
// after it.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 1024, 768}});
    }
    void TearDown() override {
        winlayer::gdi::DeleteScreenDC(screen);
        winlayer::Reset();
    }
    HDC screen = nullptr;
};

// Window classes: atoms from 0xC000 in registration order, the same name refused in any
// case with ERROR_CLASS_ALREADY_EXISTS, lookups by name or atom, unregistration.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Classes : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
    static ATOM Register(const char *name, UINT style = 0) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = name;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        return RegisterClassA(&wc);
    }
};

TEST_F(Classes, AtomsAreConsecutiveFromC000) {
    ATOM first = Register("ProbeClassOne");
    ATOM second = Register("ProbeClassTwo");
    EXPECT_EQ(first, 0xC000);
    EXPECT_EQ(second, 0xC001);
    // The AND of two atoms is non-zero: both lie in 0xC000-0xFFFF.
    EXPECT_NE(first & second, 0);
}

TEST_F(Classes, SameNameInAnyCaseIsRefused) {
    ASSERT_NE(Register("ProbeClassOne"), 0);
    for (const char *name : {"ProbeClassOne", "probeclassone", "PROBECLASSONE"}) {
        SetLastError(0);
        EXPECT_EQ(Register(name), 0) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS)) << name;
    }
}

TEST_F(Classes, InfoByNameOrAtomAndWindowsByAtom) {
    ATOM atom = Register("ProbeClassOne", CS_OWNDC | CS_VREDRAW);
    WNDCLASSA wc{};
    EXPECT_EQ(GetClassInfoA(nullptr, "probeCLASSone", &wc), atom);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_OWNDC | CS_VREDRAW));
    EXPECT_EQ(wc.lpfnWndProc, Proc);
    EXPECT_STREQ(wc.lpszClassName, "ProbeClassOne");
    EXPECT_EQ(GetClassInfoA(nullptr, MAKEINTATOM(atom), &wc), atom);
    HWND hwnd =
        CreateWindowExA(0, MAKEINTATOM(atom), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoA(nullptr, "Missing", &wc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(CreateWindowExA(0, "Missing", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(Classes, UnregisteredNameGetsItsAtomBack) {
    ATOM atom = Register("ProbeClassOne");
    HWND hwnd =
        CreateWindowExA(0, "ProbeClassOne", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(UnregisterClassA("ProbeClassOne", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("ProbeClassOne", nullptr));
    EXPECT_FALSE(UnregisterClassA("ProbeClassOne", nullptr));
    EXPECT_EQ(Register("ProbeClassOne"), atom);
    EXPECT_EQ(Register("ProbeClassTwo"), atom + 1);
}

TEST_F(Classes, InjectedFailureAndBadRecords) {
    winlayer::FailCall("RegisterClassA", 2);
    EXPECT_NE(Register("A"), 0);
    EXPECT_EQ(Register("B"), 0);
    EXPECT_NE(Register("B"), 0);
    EXPECT_EQ(Register(nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterClassA(nullptr), 0);
}

}  // namespace

// Screen metrics, system colours, shared icons and cursors, and the message beep.
// The colours are those the reference platform reports; icons are loaded from the
// module's resource set and shared, as the platform shares LoadIcon's results.
#include "user32/user_private.h"

#include <cctype>

namespace winlayer::user32 {
namespace {

struct SysColor {
    int index;
    COLORREF color;
};

// COLOR_WINDOWFRAME frames WS_BORDER windows; the rest as the reference platform reports.
constexpr SysColor kSysColors[] = {
    {COLOR_BACKGROUND, RGB(0, 0, 0)},           {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, RGB(158, 158, 158)},    {COLOR_ACTIVEBORDER, RGB(255, 255, 255)},
    {COLOR_INACTIVEBORDER, RGB(255, 255, 255)}, {COLOR_BTNSHADOW, RGB(166, 166, 166)},
    {COLOR_3DDKSHADOW, RGB(106, 106, 106)},
};

constexpr uintptr_t kFirstSystemId = 32512;  // IDC_ARROW, IDI_APPLICATION
constexpr uintptr_t kLastSystemId = 32651;

HICON SharedHandle(const std::string &key) {
    UserState &state = State();
    HICON &icon = state.icons[key];
    if (!icon) {
        icon = reinterpret_cast<HICON>(state.next_icon);
        state.next_icon += 0x4;
    }
    return icon;
}

std::string UpperName(LPCSTR name) {
    std::string text = name;
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An icon or cursor group from the instance's resources, or a system one for a null
// instance; the same handle every time for the same resource.
HICON LoadShared(HINSTANCE instance, LPCSTR name, LPCSTR group_type, const char *kind) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!instance) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (!IS_INTRESOURCE(name) || id < kFirstSystemId || id > kLastSystemId) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return SharedHandle(std::string(kind) + ":system:" + std::to_string(id));
    }
    // Resource names are stored in capitals; the lookup ignores case.
    std::string upper = IS_INTRESOURCE(name) ? std::string() : UpperName(name);
    LPCSTR lookup = IS_INTRESOURCE(name) ? name : upper.c_str();
    HRSRC group = FindResourceA(instance, lookup, group_type);
    if (!group) return nullptr;
    return SharedHandle(std::string(kind) + ":" + FormatHandle(instance) + ":" + FormatHandle(group));
}

}  // namespace

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

int WINAPI GetSystemMetrics(int nIndex) {
    return Entry("GetSystemMetrics", {nIndex}, [&]() -> int {
        switch (nIndex) {
            // The primary monitor; the virtual screen holds every monitor.
            case SM_CXSCREEN: return ScreenMonitors()[0].right;
            case SM_CYSCREEN: return ScreenMonitors()[0].bottom;
            case SM_XVIRTUALSCREEN:
            case SM_YVIRTUALSCREEN: return 0;
            case SM_CXVIRTUALSCREEN: return ScreenWidth();
            case SM_CYVIRTUALSCREEN: return ScreenHeight();
            case SM_CMONITORS: return static_cast<int>(ScreenMonitors().size());
            case SM_CXBORDER:
            case SM_CYBORDER: return 1;
            case SM_CXICON:
            case SM_CYICON:
            case SM_CXCURSOR:
            case SM_CYCURSOR: return 32;
            default: return 0;  // the platform's answer for an index it does not know
        }
    });
}

DWORD WINAPI GetSysColor(int nIndex) {
    return EntryWithoutRecord([&]() -> DWORD {
        for (const SysColor &entry : kSysColors) {
            if (entry.index == nIndex) return entry.color;
        }
        return 0;
    });
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    return Entry("LoadIconA", {hInstance, Arg::Name(lpIconName)},
                 [&]() -> HICON { return LoadShared(hInstance, lpIconName, RT_GROUP_ICON, "icon"); });
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    return Entry("LoadCursorA", {hInstance, Arg::Name(lpCursorName)},
                 [&]() -> HCURSOR { return LoadShared(hInstance, lpCursorName, RT_GROUP_CURSOR, "cursor"); });
}

// No sound is made: the beep is recorded in the call log only.
BOOL WINAPI MessageBeep(UINT uType) {
    return Entry("MessageBeep", {uType}, [&]() -> BOOL { return TRUE; });
}

}  // extern "C"

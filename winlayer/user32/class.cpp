// Window classes: registration with class atoms from 0xC000 (the atom table keeps a
// name's atom after the class is unregistered), names compared without regard to case.
#include "user32/user_private.h"

#include <strings.h>

#include <cctype>

namespace winlayer::user32 {
namespace {

std::string Key(LPCSTR name) {
    std::string key = name;
    for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

WindowClass *FindClass(LPCSTR name) {
    if (!name) return nullptr;
    auto &classes = State().classes;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto &[key, c] : classes) {
            if (c->atom == atom) return c.get();
        }
        return nullptr;
    }
    auto it = classes.find(Key(name));
    return it == classes.end() ? nullptr : it->second.get();
}

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA *lpWndClass) {
    return Entry("RegisterClassA", {Arg::Name(lpWndClass ? lpWndClass->lpszClassName : nullptr)}, [&]() -> ATOM {
        if (ShouldFailCall("RegisterClassA")) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
            !*lpWndClass->lpszClassName || lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        UserState &state = State();
        std::string key = Key(lpWndClass->lpszClassName);
        if (state.classes.count(key)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
        ATOM &atom = state.atoms[key];
        if (atom == 0) atom = state.next_atom++;
        auto window_class = std::make_unique<WindowClass>();
        window_class->atom = atom;
        window_class->name = lpWndClass->lpszClassName;
        window_class->record = *lpWndClass;
        window_class->record.lpszClassName = nullptr;
        window_class->record.lpszMenuName = nullptr;  // menus are not modelled
        state.classes[key] = std::move(window_class);
        return atom;
    });
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    return Entry("UnregisterClassA", {Arg::Name(lpClassName), hInstance}, [&]() -> BOOL {
        WindowClass *window_class = FindClass(lpClassName);
        if (!window_class) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return FALSE;
        }
        if (window_class->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        State().classes.erase(Key(window_class->name.c_str()));
        return TRUE;
    });
}

// Returns the class atom, as the platform does, so the result is non-zero on success.
BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    return Entry("GetClassInfoA", {hInstance, Arg::Name(lpClassName), lpWndClass}, [&]() -> BOOL {
        WindowClass *window_class = FindClass(lpClassName);
        if (!window_class || !lpWndClass) {
            SetLastError(window_class ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
            return FALSE;
        }
        *lpWndClass = window_class->record;
        lpWndClass->lpszClassName = window_class->name.c_str();
        return window_class->atom;
    });
}

}  // extern "C"

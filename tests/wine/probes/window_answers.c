/* Window, paint, timer and keyboard answers the layer follows: the style a top-level
   and a child window report, the update rectangle BeginPaint gives after InvalidateRect
   of rectangles with swapped corners and partly outside the client area, what SetTimer
   answers for window and thread timers (id 0 among them) and KillTimer after it, and
   what TranslateMessage answers for key messages and which WM_CHAR it posts. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

/* Proc fills these during WM_PAINT and main reads them once UpdateWindow returns, which works
   without a message loop because UpdateWindow sends WM_PAINT straight to the window procedure.
   painted and erase keep the values of the last paint, so they mean something only when paints is
   nonzero. */
static RECT painted;
static int paints, erase;

static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        /* BeginPaint also validates the update region, so each invalidation starts from an empty
           one. */
        BeginPaint(hwnd, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(hwnd, &ps);
        ++paints;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

static HWND Make(DWORD style, int w, int h, HWND parent) {
    return CreateWindowExA(0, "WindowAnswers", "probe", style, 10, 10, w, h, parent, NULL, GetModuleHandleA(NULL), NULL);
}

int main(void) {
    static const DWORD styles[] = {WS_POPUP, WS_POPUP | WS_CLIPCHILDREN, WS_POPUP | WS_BORDER, WS_POPUP | WS_DISABLED,
                                   WS_POPUP | WS_CLIPSIBLINGS};
    /* Measured against the 63 x 58 client area of the window made below: {65, 25, 46, 53} has
       swapped sides and reaches past the right edge, {30, 63, 18, 60} lies wholly below the
       bottom, and {12, 12, 12, 30} has no width. */
    static const RECT rects[] = {{5, 5, 20, 20},    {20, 5, 5, 20},    {5, 20, 20, 5},    {20, 20, 5, 5},
                                 {-8, 7, -9, 52},   {65, 25, 46, 53},  {30, 63, 18, 60},  {-5, -5, 100, 100},
                                 {50, 10, -20, 30}, {10, 45, 30, -10}, {12, 12, 12, 30},  {40, 30, 39, 29}};
    static const UINT_PTR ids[] = {1, 7, 0, 5000, 0xFFFF};
    static const WPARAM keys[] = {'A', 'M', 'Z', '0', '7', 0x08, 0x09, 0x0D, 0x1B, 0x20, 0x10, 0x25, 0x70, 0x60};
    WNDCLASSA wc = {0};
    HWND top, child;
    MSG m;
    int i, k;
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "WindowAnswers";
    RegisterClassA(&wc);
    for (i = 0; i < (int)(sizeof styles / sizeof styles[0]); i++) {
        top = Make(styles[i], 40, 30, NULL);
        child = Make(WS_CHILD, 10, 10, top);
        printf("style %08lx -> top %08lx child %08lx\n", (unsigned long)styles[i],
               (unsigned long)(DWORD)GetWindowLongA(top, GWL_STYLE),
               (unsigned long)(DWORD)GetWindowLongA(child, GWL_STYLE));
        /* Destroying the parent destroys its child too, so child needs no call of its own. */
        DestroyWindow(top);
    }
    /* A popup with neither border nor caption has a client area equal to its full size. */
    top = Make(WS_POPUP | WS_VISIBLE, 63, 58, NULL);
    /* Flushes the paint owed for showing the window; otherwise the first rectangle would merge
       with an update region covering the whole client area. */
    UpdateWindow(top);
    for (i = 0; i < (int)(sizeof rects / sizeof rects[0]); i++) {
        const RECT *r = &rects[i];
        /* UpdateWindow sends nothing when the update region is empty, so a count left at 0 shows
           that the rectangle invalidated nothing. */
        paints = 0;
        InvalidateRect(top, r, i % 2);
        UpdateWindow(top);
        printf("invalidate %d,%d,%d,%d erase %d -> paints %d", (int)r->left, (int)r->top, (int)r->right,
               (int)r->bottom, i % 2, paints);
        if (paints) printf(" rcPaint %d,%d,%d,%d fErase %d", (int)painted.left, (int)painted.top, (int)painted.right,
                           (int)painted.bottom, erase);
        printf("\n");
    }
    for (i = 0; i < (int)(sizeof ids / sizeof ids[0]); i++) {
        UINT_PTR set = SetTimer(top, ids[i], 50, NULL), again;
        BOOL killed = KillTimer(top, ids[i]);
        /* Without a window the system picks the timer's id, so only zero or nonzero is printed,
           and the KillTimer below must pass the returned value, not ids[i]. */
        UINT_PTR thread = SetTimer(NULL, ids[i], 50, NULL);
        printf("SetTimer window id %lu -> %lu KillTimer %d; thread id %lu -> %s", (unsigned long)ids[i],
               (unsigned long)set, killed, (unsigned long)ids[i], thread ? "nonzero" : "0");
        again = thread ? KillTimer(NULL, thread) : 0;
        printf(" KillTimer %d\n", (int)again);
    }
    for (k = 0; k < 2; k++) {
        for (i = 0; i < (int)(sizeof keys / sizeof keys[0]); i++) {
            MSG key;
            BOOL r;
            key.hwnd = top;
            key.message = k ? WM_KEYUP : WM_KEYDOWN;
            key.wParam = keys[i];
            /* Both values carry a repeat count of 1; the key-up one also sets bits 30 and 31, the
               previous-state and transition flags. */
            key.lParam = k ? (LPARAM)0xC0000001u : 1;
            key.time = 0;
            key.pt.x = key.pt.y = 0;
            /* The character is posted to the queue, not returned, so the loop below drains it
               before the next key is tried. */
            r = TranslateMessage(&key);
            printf("TranslateMessage %s %02x -> %d", k ? "WM_KEYUP" : "WM_KEYDOWN", (unsigned)keys[i], r != 0);
            while (PeekMessageA(&m, top, WM_CHAR, WM_CHAR, PM_REMOVE)) printf(" WM_CHAR %02x", (unsigned)m.wParam);
            printf("\n");
        }
    }
    {
        MSG plain;
        plain.hwnd = top;
        plain.message = WM_USER;
        /* The same wParam as the first key above, so only the message number differs in kind. */
        plain.wParam = 'A';
        plain.lParam = 0;
        printf("TranslateMessage WM_USER -> %d\n", TranslateMessage(&plain) != 0);
    }
    /* The WM_CHAR comes before input already queued behind it. */
    PostMessageA(top, WM_KEYUP, 'Q', (LPARAM)0xC0000001u);
    {
        MSG key;
        key.hwnd = top;
        key.message = WM_KEYDOWN;
        key.wParam = 'Q';
        key.lParam = 1;
        key.time = 0;
        key.pt.x = key.pt.y = 0;
        TranslateMessage(&key);
    }
    /* The filter spans 0100 to 0102, and the WM_KEYDOWN was never posted, so a character that
       comes first prints as 0102 0101. */
    printf("queue after a posted WM_KEYUP and a translated WM_KEYDOWN:");
    while (PeekMessageA(&m, top, WM_KEYDOWN, WM_CHAR, PM_REMOVE)) printf(" %04x", (unsigned)m.message);
    printf("\n");
    DestroyWindow(top);
    return 0;
}

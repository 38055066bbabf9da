/* The monitors of a desktop of two, 1280x800 at 0,0 and 1920x1080 right of it: the
   screen metrics, what EnumDisplayMonitors lists (whole, clipped, stopped early),
   GetMonitorInfoA of each with every structure size, which monitor MonitorFromPoint
   names for points on, between and off them under each flag, and the errors left
   (set to 0xdeadbeef before). Monitors are printed by their place in the list. */
/* desktop: 1280x800,1920x1080 */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* Prints what the system reports about its monitors, as plain text on standard output. One full
   enumeration fills a shared handle list and its count, and the later queries refer to monitors by
   index in that list. The callback appends, so the count has to be zeroed before an enumeration
   starts. The clipped and stopped enumerations reuse the same list and put the full one back
   afterwards, because the point lookups at the end search it. */
static HMONITOR listed[8];
static int count;

static BOOL CALLBACK Collect(HMONITOR monitor, HDC hdc, LPRECT rect, LPARAM data) {
    printf("  monitor %d: %ld,%ld-%ld,%ld dc %s\n", count, (long)rect->left, (long)rect->top, (long)rect->right,
           (long)rect->bottom, hdc ? "set" : "null");
    /* Handles past the eighth are dropped but still counted, so count can exceed the array and
       loops over listed need their own bound of 8. */
    if (count < 8) listed[count] = monitor;
    count++;
    /* Zero lists everything; otherwise data is the number of calls after which to stop. With 1,
       the first call raises count to 1, 1 < 1 is false, and the FALSE ends the enumeration. */
    return data == 0 || count < (int)data;
}

/* Gives -1 for a null handle and -2 for a handle that is not in the list. */
static int Place(HMONITOR monitor) {
    int i;
    for (i = 0; i < count && i < 8; i++)
        if (listed[i] == monitor) return i;
    return monitor ? -2 : -1;
}

int main(void) {
    static const int metrics[] = {SM_CXSCREEN,        SM_CYSCREEN,        SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN,
                                  SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN, SM_CMONITORS};
    /* Right and bottom edges are exclusive: 1279,799 is the first monitor's last pixel and 3200 is
       one past the second. 1270,1000 lies 10 columns left of the second but about 200 rows below
       the first. */
    static const POINT points[] = {{0, 0},       {1279, 799},  {1279, 800}, {1280, 0},    {3199, 1079},
                                   {3200, 500},  {-5, -5},     {640, 950},  {1270, 1000}, {1300, 1100},
                                   {5000, 5000}, {-100, 1000}, {2000, 2000}};
    static const DWORD flags[] = {MONITOR_DEFAULTTONULL, MONITOR_DEFAULTTOPRIMARY, MONITOR_DEFAULTTONEAREST};
    /* Values around the two structure sizes, 40 for MONITORINFO and 72 with the 32-byte device
       name. */
    static const DWORD sizes[] = {0, 39, 40, 41, 71, 72, 73};
    RECT clips[] = {{0, 0, 100, 100}, {1200, 100, 1400, 200}, {1500, 900, 1600, 1000}, {0, 900, 100, 1000}};
    unsigned i, j;
    BOOL r;
    DWORD e;
    for (i = 0; i < sizeof metrics / sizeof *metrics; i++)
        printf("GetSystemMetrics(%d) = %d\n", metrics[i], GetSystemMetrics(metrics[i]));

    printf("EnumDisplayMonitors(null, null)\n");
    count = 0;
    r = EnumDisplayMonitors(NULL, NULL, Collect, 0);
    printf("  -> %d\n", r);
    for (i = 0; i < (unsigned)count && i < 8; i++) {
        for (j = 0; j < sizeof sizes / sizeof *sizes; j++) {
            MONITORINFOEXA info;
            memset(&info, 0x55, sizeof info);
            info.cbSize = sizes[j];
            SetLastError(0xdeadbeef);
            r = GetMonitorInfoA(listed[i], (LPMONITORINFO)&info);
            /* Read before printf, which may change the last error. */
            e = GetLastError();
            printf("GetMonitorInfoA(monitor %u, cbSize %lu) -> %d error %lx", i, (unsigned long)sizes[j], r,
                   (unsigned long)e);
            if (r)
                printf(": monitor %ld,%ld-%ld,%ld work %ld,%ld-%ld,%ld flags %lx", (long)info.rcMonitor.left,
                       (long)info.rcMonitor.top, (long)info.rcMonitor.right, (long)info.rcMonitor.bottom,
                       (long)info.rcWork.left, (long)info.rcWork.top, (long)info.rcWork.right, (long)info.rcWork.bottom,
                       (unsigned long)info.dwFlags);
            /* The name is printed only at the full size; with the shorter structure szDevice would
               still hold the 0x55 filler, with no terminator. */
            if (r && sizes[j] == sizeof(MONITORINFOEXA)) printf(" device %s", info.szDevice);
            printf("\n");
        }
    }
    {
        MONITORINFO info;
        info.cbSize = sizeof info;
        SetLastError(0xdeadbeef);
        r = GetMonitorInfoA(NULL, &info);
        e = GetLastError();
        printf("GetMonitorInfoA(null) -> %d error %lx\n", r, (unsigned long)e);
    }

    for (i = 0; i < sizeof clips / sizeof *clips; i++) {
        HMONITOR keep[8];
        int kept = count;
        /* Collect numbers from 0 again here, so a printed index is the place within this clipped
           listing, not in the full one. */
        memcpy(keep, listed, sizeof keep);
        printf("EnumDisplayMonitors(null, %ld,%ld-%ld,%ld)\n", (long)clips[i].left, (long)clips[i].top,
               (long)clips[i].right, (long)clips[i].bottom);
        count = 0;
        r = EnumDisplayMonitors(NULL, &clips[i], Collect, 0);
        printf("  -> %d\n", r);
        count = kept;
        memcpy(listed, keep, sizeof keep);
    }
    {
        HMONITOR keep[8];
        int kept = count;
        memcpy(keep, listed, sizeof keep);
        printf("EnumDisplayMonitors(null, null), stopped after the first\n");
        count = 0;
        SetLastError(0xdeadbeef);
        r = EnumDisplayMonitors(NULL, NULL, Collect, 1);
        e = GetLastError();
        printf("  -> %d error %lx\n", r, (unsigned long)e);
        count = kept;
        memcpy(listed, keep, sizeof keep);
    }

    for (i = 0; i < sizeof points / sizeof *points; i++) {
        printf("MonitorFromPoint(%ld,%ld):", (long)points[i].x, (long)points[i].y);
        for (j = 0; j < sizeof flags / sizeof *flags; j++) printf(" %d", Place(MonitorFromPoint(points[i], flags[j])));
        printf("\n");
    }
    return 0;
}

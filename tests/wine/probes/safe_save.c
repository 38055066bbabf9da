/* What a save that replaces a file whole relies on: the directory part GetFullPathNameA
   gives, the names GetTempFileNameA makes and the file it leaves, what GetFileAttributesA
   says of a file, a folder, a device and a missing name, and how MoveFileExA and
   DeleteFileA answer (names relative to the current folder, which the probe makes). */
/* replay: no, it asks file calls the layer does not implement (CreateFileA, CreateDirectoryA, CloseHandle) */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* Builds a scratch folder under the temp path, makes it the current folder and prints how the file
   calls answer there. Each helper makes its calls on names relative to that folder and prints the
   results at once. The files on disk are the shared state, so the order in main matters: a step
   may need a file that an earlier one made, moved or deleted. The last lines empty and remove the
   folder. */
static void attributes(const char *name) {
    DWORD a;
    SetLastError(0);
    a = GetFileAttributesA(name);
    printf("GetFileAttributesA %s: %s", name, a == INVALID_FILE_ATTRIBUTES ? "invalid" : "");
    if (a != INVALID_FILE_ATTRIBUTES) printf("0x%lx", (unsigned long)a);
    /* The last error means something only after a failure, so success prints a plain 0. */
    printf(" error %lu\n", a == INVALID_FILE_ATTRIBUTES ? (unsigned long)GetLastError() : 0ul);
}

/* On success the returned length leaves out the terminator and equals strlen. Only the file part
   is printed, which keeps the output free of the machine's temp path; it is null when the name
   ends in a separator. */
static void full_path(const char *name) {
    char buf[MAX_PATH];
    char *part = NULL;
    DWORD n = GetFullPathNameA(name, sizeof buf, buf, &part);
    printf("GetFullPathNameA %s: length %s, file part %s\n", name, n == strlen(buf) ? "right" : "wrong",
           part == NULL ? "null" : part);
}

static void temp_name(const char *dir) {
    char buf[MAX_PATH];
    UINT u;
    SetLastError(0);
    /* A unique number of 0 makes Windows choose the number, create the file and return the number
       used. */
    u = GetTempFileNameA(dir, "dib", 0, buf);
    if (u == 0) {
        printf("GetTempFileNameA %s: 0 error %lu\n", dir, (unsigned long)GetLastError());
        return;
    }
    {
        char *base = strrchr(buf, '\\');
        char expect[32];
        DWORD a = GetFileAttributesA(buf);
        HANDLE h = CreateFileA(buf, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        /* A file that cannot be opened shows as 4294967295 bytes, distinct from an empty one at 0. */
        DWORD size = h == INVALID_HANDLE_VALUE ? 0xFFFFFFFF : GetFileSize(h, NULL);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        /* The expected name is rebuilt from the returned number in unpadded upper-case hex: 0x1A2B
           gives DIB1A2B.TMP. */
        sprintf(expect, "DIB%X.TMP", u);
        /* The folder answer compares lengths, less one for a trailing separator: for "sub\" the
           last backslash must be at offset 3 or later. */
        printf("GetTempFileNameA %s: name %s, in the folder %s, file %s, %lu bytes\n", dir,
               base && strcmp(base + 1, expect) == 0 ? "DIB<unique hex>.TMP"
               : base && lstrcmpiA(base + 1, expect) == 0 ? "dib<unique hex>.tmp in another case" : "other",
               base && (size_t)(base - buf) >= strlen(dir) - 1 ? "yes" : "no",
               a == INVALID_FILE_ATTRIBUTES ? "absent" : "made", (unsigned long)size);
        /* The handle is closed by now, since it was opened without sharing and would block the
           delete. A file left here would also keep "sub" from being removed at the end. */
        DeleteFileA(buf);
    }
}

/* CREATE_ALWAYS empties an existing file first, so a new.tmp left by a failed move is simply
   rewritten. */
static void make(const char *name, const char *bytes) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD put;
    WriteFile(h, bytes, (DWORD)strlen(bytes), &put, NULL);
    CloseHandle(h);
}

/* Reads at most 63 bytes into a zeroed buffer, so the text stays terminated. "absent" means the
   name could not be opened as a file, which is also what a folder gives. */
static void contents(const char *label, const char *name) {
    char buf[64] = {0};
    DWORD got = 0;
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        printf("  %s %s: absent\n", label, name);
        return;
    }
    ReadFile(h, buf, sizeof buf - 1, &got, NULL);
    CloseHandle(h);
    printf("  %s %s: \"%s\"\n", label, name, buf);
}

static void move(const char *what, const char *from, const char *to, DWORD flags) {
    BOOL r;
    SetLastError(0);
    r = MoveFileExA(from, to, flags);
    /* The error is read before contents runs, because its own file calls can change it. */
    printf("MoveFileExA %s: %d error %lu\n", what, r, r ? 0ul : (unsigned long)GetLastError());
    contents("then", from);
    contents("then", to);
}

int main(void) {
    char dir[MAX_PATH];
    BOOL r;
    GetTempPathA(sizeof dir, dir);
    /* GetTempPathA ends its result with a backslash, so the folder name can be appended directly. */
    strcat(dir, "safe_save_probe");
    CreateDirectoryA(dir, NULL);
    SetCurrentDirectoryA(dir);
    CreateDirectoryA("sub", NULL);
    make("file.bmp", "old");

    full_path("file.bmp");
    full_path("sub\\x.bmp");
    full_path("sub/x.bmp");
    full_path("sub\\");
    full_path("sub/");

    temp_name(".\\");
    temp_name(".");
    temp_name("sub\\");
    temp_name("sub/");
    temp_name("sub");
    temp_name("missing\\");
    temp_name("file.bmp\\");

    attributes("file.bmp");
    attributes("sub");
    attributes("missing.bmp");
    attributes("missing\\x.bmp");
    attributes("NUL");

    /* A successful move uses up new.tmp, so it is made again before the next one. The differing
       texts show which file ended up under the target name. */
    make("new.tmp", "new");
    move("over an existing file, replacing", "new.tmp", "file.bmp", MOVEFILE_REPLACE_EXISTING);
    make("new.tmp", "newer");
    move("over an existing file, not replacing", "new.tmp", "file.bmp", 0);
    SetFileAttributesA("file.bmp", FILE_ATTRIBUTE_READONLY);
    make("new.tmp", "newest");
    move("over a read-only file, replacing", "new.tmp", "file.bmp", MOVEFILE_REPLACE_EXISTING);
    /* The read-only mark must go, or the final DeleteFileA of file.bmp would fail. */
    SetFileAttributesA("file.bmp", FILE_ATTRIBUTE_NORMAL);
    make("new.tmp", "new");
    move("over a folder, replacing", "new.tmp", "sub", MOVEFILE_REPLACE_EXISTING);
    make("new.tmp", "new");
    move("onto a new name", "new.tmp", "other.bmp", MOVEFILE_REPLACE_EXISTING);
    /* Makes sure the source name is missing, whatever the previous move did. */
    DeleteFileA("new.tmp");
    move("from a missing name", "new.tmp", "file.bmp", MOVEFILE_REPLACE_EXISTING);

    SetLastError(0);
    /* other.bmp comes from the move onto a new name; deleting it here sets up the missing case
       that follows. */
    r = DeleteFileA("other.bmp");
    printf("DeleteFileA existing: %d\n", r);
    SetLastError(0);
    r = DeleteFileA("other.bmp");
    printf("DeleteFileA missing: %d error %lu\n", r, r ? 0ul : (unsigned long)GetLastError());
    SetLastError(0);
    r = DeleteFileA("missing\\x.bmp");
    printf("DeleteFileA in a missing folder: %d error %lu\n", r, r ? 0ul : (unsigned long)GetLastError());

    DeleteFileA("file.bmp");
    RemoveDirectoryA("sub");
    /* Windows will not remove a process's current folder, so the probe steps out first.
       RemoveDirectoryA also needs the folder empty, hence the deletes above. */
    SetCurrentDirectoryA("..");
    RemoveDirectoryA(dir);
    return 0;
}

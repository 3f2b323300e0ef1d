// Preloaded into a tool by the tests: link() and linkat() and, when asked,
// renameat2()
// fail as they do on file systems without hard links (FAT, exFAT, some
// network shares), so that the fallbacks are tried on any machine.
//   QUILBO_TEST_REFUSE=link or link,renameat2
// With anylink, naming an unnamed file (O_TMPFILE) is refused too, as on a
// file system that has O_TMPFILE but no hard links.
// With QUILBO_TEST_DIE_AT=renameat, the process ends as a crash would when
// it first renames a file, to show what such a crash leaves.
// With QUILBO_TEST_DAMAGE_COPIES set, pwrite() of more than a page writes,
// then flips a bit of what it wrote, as a failing disk or cable would.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int refused(const char *call)
{
    const char *list = getenv("QUILBO_TEST_REFUSE");
    if (!list || !strstr(list, call))
        return 0;
    // Said, so that a test sees the refusal really happened.
    fprintf(stderr, "refused %s\n", call);
    return 1;
}

int link(const char *from, const char *to)
{
    if (refused("link")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "link");
    return real(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    // Naming an unnamed file (O_TMPFILE, which Qt's temporary files use
    // where the file system has it; FAT has not) is left as it is, unless
    // asked.
    if (refused((flags & (AT_EMPTY_PATH | AT_SYMLINK_FOLLOW)) ? "anylink" : "link")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, const char *, int, const char *, int) =
        (int (*)(int, const char *, int, const char *, int))dlsym(RTLD_NEXT, "linkat");
    return real(fromDir, from, toDir, to, flags);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    if (refused("renameat2")) {
        errno = EINVAL;
        return -1;
    }
    int (*real)(int, const char *, int, const char *, unsigned int) =
        (int (*)(int, const char *, int, const char *, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    const char *die = getenv("QUILBO_TEST_DIE_AT");
    if (die && strcmp(die, "renameat") == 0) {
        fprintf(stderr, "died at renameat\n");
        _exit(137);
    }
    int (*real)(int, const char *, int, const char *) =
        (int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat");
    return real(fromDir, from, toDir, to);
}

// Writes, and flips a bit of the second page written when asked.
static ssize_t damagedWrite(int fd, const void *buf, size_t size, off64_t offset)
{
    ssize_t (*real)(int, const void *, size_t, off64_t) =
        (ssize_t(*)(int, const void *, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    const ssize_t written = real(fd, buf, size, offset);
    if (written > 4096 && getenv("QUILBO_TEST_DAMAGE_COPIES")) {
        char byte = 0;
        if (pread64(fd, &byte, 1, offset + 4096) == 1) {
            byte ^= 1;
            if (real(fd, &byte, 1, offset + 4096) == 1)
                fprintf(stderr, "damaged a copy\n");
        }
    }
    return written;
}

ssize_t pwrite(int fd, const void *buf, size_t size, off_t offset) { return damagedWrite(fd, buf, size, offset); }

ssize_t pwrite64(int fd, const void *buf, size_t size, off64_t offset) { return damagedWrite(fd, buf, size, offset); }

// Preloaded into a program by the tests: one chosen write to a file under a
// chosen folder fails, as on a disk that fills up or fails, so that every
// point of a run can be tried.
//   QUILBO_TEST_WRITES_UNDER=/folder   only files whose path starts so count
//   QUILBO_TEST_FAIL_WRITE=N           the Nth counted write fails (from 1)
//   QUILBO_TEST_FAIL_ERRNO=ENOSPC|EIO  how it fails (ENOSPC by default)
//   QUILBO_TEST_WRITE_MIN=B            only writes of at least B bytes count
//                                      (4096 by default)
//   QUILBO_TEST_WRITE_COUNT=FILE       the number of counted writes is kept
//                                      in FILE, for a sweep to know its end
// A failed write writes nothing. The failure is said on stderr.
//   QUILBO_TEST_TRACE=FILE             every removal, flush and truncation of
//                                      a file (or folder) under
//                                      QUILBO_TEST_WRITES_UNDER is noted in
//                                      FILE, one "call path" a line, in order
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static long g_counted;

static int pathOf(int fd, char *path, size_t size);

static int counts(int fd, size_t size)
{
    const char *under = getenv("QUILBO_TEST_WRITES_UNDER");
    const char *min = getenv("QUILBO_TEST_WRITE_MIN");
    if (!under || size < (size_t)(min ? atol(min) : 4096))
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char path[PATH_MAX];
    return pathOf(fd, path, sizeof path) && strncmp(path, under, strlen(under)) == 0;
}

// Whether this write is the one to fail (errno then set).
static int failsNow(int fd, size_t size)
{
    if (!counts(fd, size))
        return 0;
    const long number = __atomic_add_fetch(&g_counted, 1, __ATOMIC_SEQ_CST);
    const char *countFile = getenv("QUILBO_TEST_WRITE_COUNT");
    if (countFile) {
        FILE *f = fopen(countFile, "w");
        if (f) {
            fprintf(f, "%ld\n", number);
            fclose(f);
        }
    }
    const char *chosen = getenv("QUILBO_TEST_FAIL_WRITE");
    if (!chosen || atol(chosen) != number)
        return 0;
    const char *kind = getenv("QUILBO_TEST_FAIL_ERRNO");
    errno = kind && strcmp(kind, "EIO") == 0 ? EIO : ENOSPC;
    fprintf(stderr, "failed write %ld (%s)\n", number, strerror(errno));
    return 1;
}

static int pathOf(int fd, char *path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    return 1;
}

static void trace(const char *call, const char *path)
{
    const char *file = getenv("QUILBO_TEST_TRACE");
    const char *under = getenv("QUILBO_TEST_WRITES_UNDER");
    if (!file || !under || !path)
        return;
    // The folder itself counts, with or without its closing slash.
    size_t length = strlen(under);
    if (length > 1 && under[length - 1] == '/')
        --length;
    if (strncmp(path, under, length) != 0)
        return;
    FILE *f = fopen(file, "a");
    if (f) {
        fprintf(f, "%s %s\n", call, path);
        fclose(f);
    }
}

static void traceFd(const char *call, int fd)
{
    char path[PATH_MAX];
    if (getenv("QUILBO_TEST_TRACE") && pathOf(fd, path, sizeof path))
        trace(call, path);
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

ssize_t write(int fd, const void *buf, size_t size)
{
    if (failsNow(fd, size))
        return -1;
    return REAL("write", ssize_t(*)(int, const void *, size_t))(fd, buf, size);
}

ssize_t pwrite(int fd, const void *buf, size_t size, off_t offset)
{
    if (failsNow(fd, size))
        return -1;
    return REAL("pwrite", ssize_t(*)(int, const void *, size_t, off_t))(fd, buf, size, offset);
}

ssize_t pwrite64(int fd, const void *buf, size_t size, off64_t offset)
{
    if (failsNow(fd, size))
        return -1;
    return REAL("pwrite64", ssize_t(*)(int, const void *, size_t, off64_t))(fd, buf, size, offset);
}

static size_t total(const struct iovec *iov, int count)
{
    size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += iov[i].iov_len;
    return size;
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    if (failsNow(fd, total(iov, count)))
        return -1;
    return REAL("writev", ssize_t(*)(int, const struct iovec *, int))(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset)
{
    if (failsNow(fd, total(iov, count)))
        return -1;
    return REAL("pwritev", ssize_t(*)(int, const struct iovec *, int, off_t))(fd, iov, count, offset);
}

ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t size, unsigned int flags)
{
    if (failsNow(out, size))
        return -1;
    return REAL("copy_file_range", ssize_t(*)(int, loff_t *, int, loff_t *, size_t, unsigned int))(
        in, inOffset, out, outOffset, size, flags);
}

int fsync(int fd)
{
    const int rc = REAL("fsync", int (*)(int))(fd);
    traceFd("fsync", fd);
    return rc;
}

int fdatasync(int fd)
{
    const int rc = REAL("fdatasync", int (*)(int))(fd);
    traceFd("fdatasync", fd);
    return rc;
}

int ftruncate(int fd, off_t size)
{
    traceFd("ftruncate", fd);
    return REAL("ftruncate", int (*)(int, off_t))(fd, size);
}

int ftruncate64(int fd, off64_t size)
{
    traceFd("ftruncate", fd);
    return REAL("ftruncate64", int (*)(int, off64_t))(fd, size);
}

int unlink(const char *path)
{
    const int rc = REAL("unlink", int (*)(const char *))(path);
    if (rc == 0)
        trace("unlink", path);
    return rc;
}

#include "Confinement.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/prctl.h>

namespace Confinement {

rlim_t addressSpaceInUse()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %lu kB", &kib) == 1)
            break;
    std::fclose(status);
    return rlim_t(kib) * 1024;
}

bool confine(const Limits &limits, std::initializer_list<int> moreCalls)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    const rlim_t processor = limits.processorSeconds > 0 ? limits.processorSeconds : RLIM_INFINITY;
    const struct
    {
        int resource;
        rlim_t soft;
        rlim_t hard;
    } bounds[] = {
        {RLIMIT_AS, limits.addressSpace, limits.addressSpace},
        {RLIMIT_CPU, processor, processor},
        {RLIMIT_FSIZE, 0, 0},
        {RLIMIT_CORE, 0, 0},
        {RLIMIT_NPROC, 0, 0},
    };
    for (const auto &b : bounds) {
        // Threads count as processes there: a process that makes threads
        // is kept from others by the filter below instead.
        if (b.resource == RLIMIT_NPROC && limits.threads)
            continue;
        const rlimit value = {b.soft, b.hard};
        if (::setrlimit(b.resource, &value) != 0)
            return false;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        return false;
    // Reading and writing what is open, memory, ending.
    const int allowed[] = {
        SCMP_SYS(read),   SCMP_SYS(pread64), SCMP_SYS(readv),  SCMP_SYS(lseek),        SCMP_SYS(fstat),
        SCMP_SYS(newfstatat), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(brk),        SCMP_SYS(mmap),
        SCMP_SYS(munmap), SCMP_SYS(mremap),  SCMP_SYS(madvise), SCMP_SYS(mprotect),    SCMP_SYS(futex),
        SCMP_SYS(close),  SCMP_SYS(exit),    SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
    };
    bool ok = true;
    for (const int call : allowed)
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    for (const int call : moreCalls)
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), 0) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), 0) == 0;
    if (limits.threads) {
        // A thread, never a process: clone only with CLONE_THREAD; clone3
        // passes its flags where the filter cannot see them, so it is
        // refused and the C library falls back on clone.
        ok = ok
             && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                 SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD))
                    == 0;
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
        // A thread may name itself, nothing more.
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)) == 0;
        for (const int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(rt_sigprocmask),
                               SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid),
                               SCMP_SYS(getpid), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
                               SCMP_SYS(nanosleep), SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
                               // A Qt thread's own event loop: a counter to wake it, and waiting on it.
                               SCMP_SYS(eventfd2), SCMP_SYS(poll), SCMP_SYS(ppoll)})
            ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace Confinement

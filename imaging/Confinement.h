#pragma once
// A helper process's confinement, once it has loaded all it needs: no new
// privileges, no new files, no network, no other program, a bound on its
// memory, and a system-call allow-list (seccomp) under which any other
// call kills it. Opening a file fails rather than kills, so that a library
// probing for an optional file only goes without.

#include <sys/resource.h>

#include <initializer_list>

namespace Confinement {

struct Limits
{
    // Bytes of address space the process may hold in all.
    rlim_t addressSpace = rlim_t(1) << 30;
    // Seconds of processor time; 0 leaves it unbounded (the parent bounds
    // each piece of work by the clock instead).
    rlim_t processorSeconds = 0;
    // Whether it may start threads of its own (never other processes).
    bool threads = false;
};

// Confines the calling process as above; false when that could not be done,
// and the process must not go on.
bool confine(const Limits &limits, std::initializer_list<int> moreCalls = {});

// The address space the process holds now, in bytes (0 when unknown).
rlim_t addressSpaceInUse();

} // namespace Confinement

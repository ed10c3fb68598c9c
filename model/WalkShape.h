// WalkShape.h: how the fast walk of a load divides its search of the file
// among threads, which tests set to check that every division gives the
// same load.
#pragma once

#include <cstdint>

namespace quilmo {

// How the fast walk divides its search.
struct FastWalkShape {
    // Threads that search ahead of the walk; 0: the walk's own thread searches
    // each stretch just before it walks it.
    int SearchThreads = DefaultSearchThreads();
    // The bytes of tag offsets in one stretch; 0: as suits the file, from
    // 64 KiB up to 1 MiB, so that a small file too keeps the threads busy.
    std::int64_t StretchBytes = 0;

    // As many as the process's cores allow (base/Cores.h).
    static int DefaultSearchThreads();
};

}  // namespace quilmo

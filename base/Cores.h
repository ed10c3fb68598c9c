// base/: the ground floor, below every other layer: number texts and half-even
// rounding, the thread policy and the worker threads. Uses the C++ library only.
//
// Cores.h: how many threads the viewer's own work takes, decided in one place
// from the cores this process may run on, so that a load's search and the
// raster canvas's drawing share the machine, and a process held to fewer
// cores (taskset, a container's CPU set) starts fewer threads.
#pragma once

namespace quilmo {

// The cores of the process's CPU affinity when it first asks; at least 1.
int UsableCores();

// Keeps the calling thread on the kth of those cores (from 0, counted round),
// for threads that each take one core's share of a piece of work: without it
// the system may leave two of them to a core, and one core idle, for tens of
// milliseconds. Nothing where the system cannot.
void KeepOnCore(int k);

// Threads that search a file ahead of a load's walk: a few when there are
// cores to spare, since the walk itself is the slower half and more would
// only wait.
int SearchThreads(int cores = UsableCores());

// Threads that draw into a raster canvas: the cores left after the calling
// thread, at most 10, which leaves cores to the search; none on one core.
int DrawingThreads(int cores = UsableCores());

}  // namespace quilmo

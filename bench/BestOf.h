#pragma once

#include <algorithm>
#include <ctime>

// This thread's processor time in milliseconds: other work on a busy machine does not count.
inline double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The best of three runs, in milliseconds of this thread's processor time.
template<typename Work> double best(Work work)
{
    double fastest = 1e300;
    for (int run = 0; run < 3; ++run) {
        const double start = threadMilliseconds();
        work();
        fastest = std::min(fastest, threadMilliseconds() - start);
    }
    return fastest;
}

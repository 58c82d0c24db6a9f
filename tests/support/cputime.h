#ifndef JOGO_TEST_CPUTIME_H
#define JOGO_TEST_CPUTIME_H

// What this process has done, rather than how long the machine took: a
// bound on work that other programs on a busy machine cannot stretch.

#include <time.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

// The processor time this process has used so far, user and system.
inline std::chrono::nanoseconds processCpuTime() {
    struct timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The bytes this process has read through the system so far (rchar of
// /proc/self/io), or -1 where the system does not tell.
inline long long processBytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

#endif

// Shared by the benchmark programs. Each figure goes on its own line as
// "name: value unit"; each goal on a line "goal <what>: met" or "NOT MET",
// which bench/run counts.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

inline void report_figure(const std::string& name, double value, const std::string& unit) {
    std::printf("%s: %.6g %s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

inline bool report_goal(const std::string& goal, bool met) {
    std::printf("goal %s: %s\n", goal.c_str(), met ? "met" : "NOT MET");
    std::fflush(stdout);
    return met;
}

// User plus system time of the whole process, every thread included.
inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

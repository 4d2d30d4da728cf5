// What only tests set: the headless twin's controls (platform/headless/) and
// the page's test mode (platform/web/test.cpp). The product never sets any of
// it; the core consults each field in one place, named beside it.
#pragma once

#include <deque>
#include <optional>

struct TestSeam {
    std::deque<double> scripted_random;  // next_random returns these first (machine/random.cpp)
    std::optional<double> fixed_clock;   // seconds_since_midnight reads this (machine/clock.cpp)
    bool quiet_fatal_reports = false;    // fatal reports stay off standard error (files/fatal_report.cpp)
};

namespace machine {
extern TestSeam test_seam;
}

// Counters of the window backend, read by the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SdlStats {
    std::uint64_t presents = 0;
    std::uint64_t present_ns = 0;               // total time spent presenting
    std::vector<std::uint32_t> present_samples; // ns per present, the first kKeptSamples
    // Window rows the surface path sent to the window system, a whole window
    // counted as all its rows.
    std::uint64_t rows_sent = 0;
    // Steady-clock times (ns) of the last key the event pump queued and of the
    // end of the last present: the latency benchmark measures between them.
    std::uint64_t last_key_ns = 0;
    std::uint64_t last_present_ns = 0;
    std::string video_driver, renderer;
    bool vsync = false;
    int audio_rate = 0;                         // 0: no audio device, the game plays silently
    static constexpr std::size_t kKeptSamples = 1 << 16;
};

extern SdlStats sdl_stats;

// The first tone after the speaker rests, through a real sound server: how
// much later it starts than a tone played while the device runs, and whether
// its first samples rise from silence. The server's output is recorded from
// the monitor of its default sink; bench/run starts a server with a null sink
// for this program alone. Times are mapped onto the recording by a line
// through its callbacks, and the tones played while the device runs give
// the delay the server and the recording add, which the rested ones share.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "bench/bench.h"
#include "bench/window_round.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/stats.h"
#include "platform/sound/synth.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTrials = 12;
constexpr double kFrequency = 1000;
constexpr const char* kOnTime = "first tone after a rest at most one refresh later than on a running device";
constexpr const char* kSmooth = "first tone after a rest rises from silence";

struct Recording {
    std::vector<float> samples;
    // (samples recorded so far, steady ns) at each callback
    std::vector<std::pair<double, double>> marks;
};

Recording recording;

void SDLCALL recorded(void*, Uint8* stream, int length) {
    const auto* in = reinterpret_cast<const float*>(stream);
    recording.samples.insert(recording.samples.end(), in, in + length / sizeof(float));
    recording.marks.emplace_back(static_cast<double>(recording.samples.size()), static_cast<double>(now_ns()));
}

// SDL runs a thread for each device it has open for playing.
bool speaker_open() {
    bool open = false;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return true;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SDLAudioP", 0) == 0) open = true;
    }
    closedir(tasks);
    return open;
}

void wait_seconds(double seconds) {
    const std::uint64_t until = now_ns() + static_cast<std::uint64_t>(seconds * 1e9);
    while (now_ns() < until) wait_for_refresh();
}

// Plays one measured tone and returns when it was handed over.
double play_measured() {
    const double at = static_cast<double>(now_ns());
    play_tone(kFrequency, 2);
    return at;
}

struct Onset {
    bool found = false;
    double delay_ms = 0;
    bool rises = false;  // the first samples climb from silence to the full level
};

// Where the recording's line puts steady time `ns`: the least squares fit of
// sample count against time over every callback.
struct Line {
    double slope = 0, offset = 0;
    double at(double ns) const { return slope * ns + offset; }
};

Line fit(const std::vector<std::pair<double, double>>& marks) {
    double st = 0, ss = 0, stt = 0, sts = 0;
    const double t0 = marks.front().second, n = static_cast<double>(marks.size());
    for (const auto& [count, ns] : marks) {
        const double t = ns - t0;
        st += t, ss += count, stt += t * t, sts += t * count;
    }
    Line line;
    line.slope = (n * sts - st * ss) / (n * stt - st * st);
    line.offset = (ss - line.slope * st) / n - line.slope * t0;
    return line;
}

Onset onset_after(const Line& line, double handed_ns) {
    Onset o;
    const auto& x = recording.samples;
    const double handed = line.at(handed_ns);
    const auto from = static_cast<std::size_t>(std::max(0.0, handed - 0.02 * kRate));
    const auto to = std::min(x.size(), from + static_cast<std::size_t>(0.5 * kRate));
    std::size_t i = from;
    while (i < to && x[i] == 0.0f) ++i;
    if (i + kRate / 20 >= to) return o;
    o.found = true;
    o.delay_ms = 1000.0 * (static_cast<double>(i) - handed) / kRate;
    float first = 0, body = 0;
    for (std::size_t k = 0; k < 12; ++k) first = std::max(first, std::fabs(x[i + k]));
    for (std::size_t k = 0; k < kRate / 20; ++k) body = std::max(body, std::fabs(x[i + k]));
    // The synth fades in over a millisecond: a quarter of one in, a quarter of the level.
    o.rises = body > 0.9f * kSynthPeak && first < 0.3f * kSynthPeak;
    return o;
}

}  // namespace

int main() {
    use_backend(sdl_backend);
    set_display_mode(DisplayMode::Graphics320);
    play_music("MB");  // in the background: a tone returns at once
    const char* driver = SDL_GetCurrentAudioDriver();
    report_figure("sound_rest_audio_rate", sdl_stats.audio_rate,
                  std::string("Hz through ") + (driver ? driver : "no driver"));

    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = recorded;
    recording.samples.reserve(static_cast<std::size_t>(kTrials * 4 * kRate));
    recording.marks.reserve(kTrials * 4 * kRate / 256);
    const SDL_AudioDeviceID recorder = sdl_stats.audio_rate ? SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0) : 0;
    if (recorder == 0 || driver == nullptr || std::string(driver) != "pulseaudio") {
        report_figure("sound_rest_trials", 0, "(no sound server to play and record through)");
        report_goal(kOnTime, false);
        report_goal(kSmooth, false);
        end_program(0);
    }
    SDL_PauseAudioDevice(recorder, 0);
    wait_seconds(0.5);

    std::vector<double> rest_after, handed_running, handed_rested;
    for (int trial = 0; trial < kTrials; ++trial) {
        // Running: a tone a little before keeps the device open.
        play_tone(kFrequency / 2, 2);
        wait_seconds(0.4);
        handed_running.push_back(play_measured());
        wait_seconds(0.3);
        // Rested: silent until SDL's audio thread is gone.
        const std::uint64_t silent_from = now_ns();
        while (speaker_open() && now_ns() - silent_from < 3'000'000'000ULL) wait_for_refresh();
        if (speaker_open()) break;
        rest_after.push_back((now_ns() - silent_from) / 1e9 + 0.3);
        wait_seconds(0.2);
        handed_rested.push_back(play_measured());
        wait_seconds(0.3);
    }
    SDL_CloseAudioDevice(recorder);

    // Each rested tone against the running one of its trial, a second or
    // two before: the recording's clock drifts from ours by far less.
    const Line line = fit(recording.marks);
    std::vector<double> running, late;
    int rising = 0;
    for (std::size_t k = 0; k < handed_rested.size(); ++k) {
        const Onset before = onset_after(line, handed_running[k]);
        const Onset after = onset_after(line, handed_rested[k]);
        if (!before.found || !after.found) continue;
        running.push_back(before.delay_ms);
        late.push_back(after.delay_ms - before.delay_ms);
        rising += after.rises ? 1 : 0;
    }
    const int heard = static_cast<int>(late.size());
    report_figure("sound_rest_trials", static_cast<double>(handed_rested.size()), "tones after a rest");
    report_figure("sound_rest_heard", heard, "of them and the tone before found in the recording");
    if (late.empty()) {
        report_goal(kOnTime, false);
        report_goal(kSmooth, false);
        end_program(0);
    }
    report_figure("sound_rest_after", percentile(rest_after, 0.5), "s from the last tone handed over (median)");
    report_figure("sound_running_delay_median", percentile(running, 0.5),
                  "ms from handing a tone over to its recording, device running");
    report_figure("sound_rested_late_median", percentile(late, 0.5), "ms later than running");
    report_figure("sound_rested_late_max", percentile(late, 1.0), "ms later than running");
    report_figure("sound_rested_rising", rising, "tones after a rest whose first samples rise from silence");
    const bool all = heard == kTrials;
    report_goal(kOnTime, all && percentile(late, 1.0) <= 1000.0 / 60);
    report_goal(kSmooth, all && rising == heard);
    end_program(0);
}

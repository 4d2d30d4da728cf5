// Pads in the real window backend: SDL's virtual joysticks stand in for
// plugged-in pads, so the whole road from a button to the game runs as it
// does with a real pad. Run under an X display (tests/e2e/run does).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "game/match.h"
#include "platform/input/input.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/present/overlay.h"
#include "platform/screen/screen.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/stats.h"
#include "screens/screens.h"
#include "state/state.h"

namespace {

using Clock = std::chrono::steady_clock;

// One change of a pad's state, `after_ms` after the one before it.
struct Step {
    std::uint64_t after_ms;
    int button = -1;  // SDL_GameControllerButton, or -1 for the axis below
    int axis = -1;
    int value = 0;    // 1 or 0 for a button
};

// A pad as SDL's game controller API sees one. Its scripted steps play from
// SDL's own joystick update, so they go on while the game is blocked inside
// a wait, as a player's hands would.
class VirtualPad {
public:
    explicit VirtualPad(Uint16 product) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x1209;
        desc.product_id = product;
        desc.name = "Virtual pad";
        desc.userdata = this;
        desc.Update = [](void* self) { static_cast<VirtualPad*>(self)->play_due(); };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index < 0 ? nullptr : SDL_JoystickOpen(index);
        instance_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
    }
    ~VirtualPad() { unplug(); }

    bool attached() const { return joystick_ != nullptr; }
    SDL_JoystickID instance() const { return instance_; }

    void play(std::vector<Step> steps) {
        script_ = std::move(steps);
        next_ = 0;
        last_ = Clock::now();
    }
    bool script_done() const { return next_ >= script_.size(); }
    // Called on every update, so a test can look in while the game is held.
    std::function<void()> on_update;
    void press(int button) { play({{0, button, -1, 1}, {40, button, -1, 0}}); }

    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
    }

private:
    void play_due() {
        if (on_update) on_update();
        while (next_ < script_.size()) {
            const Step& s = script_[next_];
            if (Clock::now() - last_ < std::chrono::milliseconds(s.after_ms)) return;
            if (s.button >= 0)
                SDL_JoystickSetVirtualButton(joystick_, s.button, static_cast<Uint8>(s.value));
            else
                SDL_JoystickSetVirtualAxis(joystick_, s.axis, static_cast<Sint16>(s.value));
            last_ = Clock::now();
            ++next_;
        }
    }

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
    std::vector<Step> script_;
    std::size_t next_ = 0;
    Clock::time_point last_;
};

// Lets the window backend pump without taking a key, until `done` or the
// time is up (real time: the backend keeps game time in step).
bool wait_until(const std::function<bool()>& done, int ms = 2000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > give_up) return false;
        wait_for_refresh();
    }
    return true;
}

// Play passes of a round until `done` or the time is up.
bool play_until(const std::function<bool()>& done, int ms = 2000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > give_up) return false;
        play_pass();
    }
    return true;
}

bool connected(int place) { return machine::input.pads[static_cast<std::size_t>(place)].connected; }

std::unique_ptr<VirtualPad> plug_in(Uint16 product, int place) {
    auto pad = std::make_unique<VirtualPad>(product);
    EXPECT_TRUE(pad->attached()) << SDL_GetError();
    EXPECT_TRUE(wait_until([&] { return connected(place); })) << "pad in place " << place;
    return pad;
}

struct Heading {
    i16 dx, dy;
    bool operator==(const Heading&) const = default;
};

Heading heading(int c) { return {game.cycle_dx[c], game.cycle_dy[c]}; }

constexpr Heading kRight{1, 0}, kUp{0, -1}, kDown{0, 1}, kLeftward{-1, 0};

class PadsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_state();
        clear_screen();
        machine::keys.clear();
    }
    void TearDown() override {
        stop_steering();
        pads_.clear();
        wait_until([] {
            for (const PadSlot& p : machine::input.pads)
                if (p.connected) return false;
            return true;
        });
        machine::input = Input{};
        machine::keys.clear();
    }

    VirtualPad& pad(Uint16 product, int place) {
        pads_.push_back(plug_in(product, place));
        return *pads_.back();
    }

    // A round under way, cycles far apart heading right, slow enough that
    // nobody meets anything while a test runs.
    static void start_round_of(std::initializer_list<i16> modes) {
        GameState& g = game;
        g.settings.speed_delay = 2000;
        g.settings.marker_on = 1;
        int k = 1;
        for (const i16 mode : modes) {
            g.cycle_state[k] = mode;
            g.cycle_x[k] = 40;
            g.cycle_y[k] = static_cast<i16>(30 * k);
            g.cycle_dx[k] = 1;
            g.cycle_dy[k] = 0;
            if (mode != Off) ++g.alive_count;
            ++k;
        }
        g.step_countdown = step_delay();
        play_music("MB");
        start_play_steering();
    }

    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

TEST_F(PadsInTheWindow, TwoPadsSteerTheTwoHumanCyclesAroundAComputerCycle) {
    VirtualPad& first = pad(1, 0);
    VirtualPad& second = pad(2, 1);
    start_round_of({Human, Cpu, Human});

    first.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    ASSERT_TRUE(play_until([] { return heading(1) != kRight; }));
    EXPECT_EQ(heading(1), kUp) << "the first pad turns cycle 1 left";
    EXPECT_EQ(heading(3), kRight);

    second.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    ASSERT_TRUE(play_until([] { return heading(3) != kRight; }));
    EXPECT_EQ(heading(3), kDown) << "the second pad turns cycle 3 right";
    EXPECT_EQ(heading(1), kUp);

    second.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_TRUE(play_until([] { return heading(3) != kDown; }));
    EXPECT_EQ(heading(3), kLeftward);
    EXPECT_EQ(heading(1), kUp);
}

TEST_F(PadsInTheWindow, AStickPushTurnsOnceHoweverLongItIsHeld) {
    VirtualPad& first = pad(1, 0);
    start_round_of({Human, Human});
    // Pushed and held, eased back but not past the hysteresis, pushed again:
    // one turn. Back to the middle and pushed: the second turn.
    first.play({{0, -1, SDL_CONTROLLER_AXIS_LEFTX, -30000}, {150, -1, SDL_CONTROLLER_AXIS_LEFTX, -12000},
                {60, -1, SDL_CONTROLLER_AXIS_LEFTX, -30000}, {150, -1, SDL_CONTROLLER_AXIS_LEFTX, 0},
                {60, -1, SDL_CONTROLLER_AXIS_LEFTX, -30000}, {60, -1, SDL_CONTROLLER_AXIS_LEFTX, 0}});
    std::vector<Heading> seen{heading(1)};
    play_until([&] {
        if (heading(1) != seen.back()) seen.push_back(heading(1));
        return first.script_done();
    });
    play_until([] { return false; }, 100);
    if (heading(1) != seen.back()) seen.push_back(heading(1));
    EXPECT_EQ(seen, (std::vector<Heading>{kRight, kUp, kLeftward}));
    EXPECT_EQ(heading(2), kRight);
}

TEST_F(PadsInTheWindow, APadPluggedInAgainDuringARoundSteersItsCycleAgain) {
    pad(1, 0);
    VirtualPad& second = pad(2, 1);
    start_round_of({Human, Off, Human});
    pads_.front()->unplug();
    ASSERT_TRUE(play_until([] { return !connected(0); }));

    second.press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    ASSERT_TRUE(play_until([] { return heading(3) != kRight; }));
    EXPECT_EQ(heading(3), kUp) << "the second pad keeps cycle 3";

    pads_.push_back(std::make_unique<VirtualPad>(1));  // the same kind of pad comes back
    ASSERT_TRUE(play_until([] { return connected(0); }));
    pads_.back()->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_TRUE(play_until([] { return heading(1) != kRight; }));
    EXPECT_EQ(heading(1), kDown) << "back in its place, it steers cycle 1";
}

TEST_F(PadsInTheWindow, APadAloneGoesThroughTheMainMenuAndTheNamePrompt) {
    VirtualPad& first = pad(1, 0);
    // Down twice, then A: the main menu hands over to the info menu.
    first.play({{100, SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 1}, {40, SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0},
                {100, SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 1}, {40, SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0},
                {100, SDL_CONTROLLER_BUTTON_A, -1, 1}, {40, SDL_CONTROLLER_BUTTON_A, -1, 0}});
    game.menu_row = 18;
    EXPECT_EQ(main_menu(), Screen::InfoMenu);
    EXPECT_EQ(game.menu_row, 11);

    // A letter-less name: A is Enter.
    ASSERT_TRUE(wait_until([&] { return first.script_done(); })) << "A let go";
    game.prompt_label = "Cycle 1";
    game.typed_name = "x";
    first.press(SDL_CONTROLLER_BUTTON_A);
    ask_name();
    EXPECT_EQ(game.typed_name, "");
}

TEST_F(PadsInTheWindow, StartHoldsTheRoundUntilAnyButtonAndThatPressIsNotDelivered) {
    VirtualPad& first = pad(1, 0);
    start_round_of({Human, Human});
    struct Held {
        int looks = 0;
        GameTime time = 0;
        std::vector<std::uint8_t> pixels;
        std::uint64_t pixel_version = 0, presents_before = 0, presents = 0;
        bool screen_kept = true, overlay_kept = true;
    } held;
    first.on_update = [&] {
        if (!machine::input.held) {
            if (held.looks == 0) held.presents_before = sdl_stats.presents;
            return;
        }
        if (held.looks++ == 0) {
            held.time = machine::clock.now;
            held.pixels = machine::screen.pixels;
            held.pixel_version = machine::screen.pixel_version;
            held.presents = sdl_stats.presents;
        }
        held.screen_kept &= machine::screen.pixels == held.pixels &&
                            machine::screen.pixel_version == held.pixel_version;
        held.overlay_kept &= machine::overlay.shown && machine::overlay.lines[0] == "PAUSED";
    };
    first.play({{0, SDL_CONTROLLER_BUTTON_START, -1, 1}, {40, SDL_CONTROLLER_BUTTON_START, -1, 0},
                {600, SDL_CONTROLLER_BUTTON_A, -1, 1}, {40, SDL_CONTROLLER_BUTTON_A, -1, 0}});
    const auto began = Clock::now();
    ASSERT_TRUE(play_until([&] { return first.script_done(); }, 3000));
    const double real_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    first.on_update = nullptr;

    ASSERT_GT(held.looks, 10) << "held for a while";
    EXPECT_TRUE(held.overlay_kept);
    EXPECT_TRUE(held.screen_kept) << "the overlay never goes into the game's screen";
    EXPECT_GT(held.presents, held.presents_before) << "the held picture was presented at once";
    EXPECT_GE(real_ms, 600);
    EXPECT_LT(static_cast<double>(machine::clock.now - held.time) * 1000 / kUnitsPerSecond, 100)
        << "game time stood still while held";
    EXPECT_FALSE(machine::input.held);
    EXPECT_FALSE(machine::overlay.shown);
    EXPECT_TRUE(machine::keys.empty()) << "the resuming A is not Enter";
}

}  // namespace

int main(int argc, char** argv) {
    use_backend(sdl_backend);
    // The test's window need not have the focus for its pads to count.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ::testing::InitGoogleTest(&argc, argv);
    set_display_mode(DisplayMode::Graphics320);
    return RUN_ALL_TESTS();
}

// Pads through SDL's game controller API: its mapping database names the
// buttons (a user's own mappings come in through SDL_GAMECONTROLLERCONFIG).
#include <array>
#include <string>

#include "platform/input/input.h"
#include "platform/sdl/sdl.h"

namespace {

// A slot is free while its controller is null. The instance id stays with a pad for as long as it
// is plugged in, so later events are matched by it and not by device index.
struct Opened {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
};

struct Pads {
    bool open = false;
    std::array<Opened, 8> opened{};  // room for a few beyond the four places
};

Pads pads;

// The same pad again after a reconnect, as far as SDL can tell them apart.
std::string identity_of(SDL_GameController* controller) {
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller)), guid, sizeof guid);
    // SDL gives null for a pad that reports no serial. The identity then ends at the slash, and
    // two such pads with the same GUID share one identity.
    const char* serial = SDL_GameControllerGetSerial(controller);
    return std::string(guid) + "/" + (serial ? serial : "");
}

// Takes the device index of an added event, which is good only for opening; the instance id is
// read from the opened controller. A slot is filled only once pad_connected has given the pad a
// place.
void open_pad(int device_index) {
    Opened* free = nullptr;
    for (Opened& slot : pads.opened)
        if (!slot.controller && !free) free = &slot;
    if (!free) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    bool known = false;
    // SDL hands back the same controller, with its count raised, when a pad is opened twice. The
    // close below then only undoes the second open, and the slot's pointer stays good.
    for (const Opened& slot : pads.opened) known |= slot.controller && slot.instance == instance;
    const int place = known ? -1 : pad_connected(identity_of(controller), instance);
    if (place < 0) {
        SDL_GameControllerClose(controller);  // told twice about one pad, or no place left
        return;
    }
    SDL_GameControllerSetPlayerIndex(controller, place);  // its player light, where it has one
    *free = {controller, instance};
}

// The input side is told even when no slot holds this instance, as for a pad that was turned away.
void close_pad(SDL_JoystickID instance) {
    pad_disconnected(instance);
    for (Opened& slot : pads.opened)
        if (slot.controller && slot.instance == instance) {
            SDL_GameControllerClose(slot.controller);
            slot = Opened{};
        }
}

PadControl control_of(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::Right;
    case SDL_CONTROLLER_BUTTON_A: return PadControl::A;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::B;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadControl::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadControl::RightShoulder;
    default: return PadControl::Other;
    }
}

}  // namespace

void sdl_open_pads() {
    if (pads.open) return;
    const int saved = sdl_silence_stderr();
    // A failed start leaves this false, so a later call tries again.
    pads.open = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    sdl_restore_stderr(saved);
    // Pads already plugged in arrive as added events on the next pump.
}

void sdl_pad_event(const SDL_Event& event) {
    // The same clock as in sdl_repeat_pads, so press times and repeat times can be compared.
    const std::uint64_t ms = SDL_GetTicks64();
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index; in the other events handled below it is an instance id.
        open_pad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        pad_pressed(event.cbutton.which, control_of(event.cbutton.button), ms);
        break;
    case SDL_CONTROLLERBUTTONUP:
        pad_released(event.cbutton.which, control_of(event.cbutton.button));
        break;
    case SDL_CONTROLLERAXISMOTION:
        // Only the left stick is passed on; motion of the right stick and the triggers is dropped.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad_axis_moved(event.caxis.which, PadAxis::LeftX, event.caxis.value, ms);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            pad_axis_moved(event.caxis.which, PadAxis::LeftY, event.caxis.value, ms);
        break;
    default:
        break;
    }
}

void sdl_repeat_pads() {
    if (pads.open) pad_repeat_due(SDL_GetTicks64());
}

// Controllers are closed before the subsystem quits, since their pointers do not outlive it.
// Clearing the slots makes a second call harmless and lets sdl_open_pads start afresh.
void sdl_close_pads() {
    for (Opened& slot : pads.opened)
        if (slot.controller) SDL_GameControllerClose(slot.controller);
    pads.opened = {};
    if (pads.open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads.open = false;
}

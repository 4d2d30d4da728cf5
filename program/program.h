// The program as a whole, above the game: a main for each backend chooses
// it, then hands over here. Only program/ includes this.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/transport.h"

struct LockstepDevice;

// What a main gives for online play: how it reaches a rooms server, how its
// backend waits during a session, and how it runs a server of its own.
struct OnlinePlay {
    Link (*connect)(const std::string& host, std::uint16_t port, const std::string& path);
    const LockstepDevice& (*device)(Link link);
    // Starts a rooms server inside the game: gives the address to connect to
    // and, in `shown`, the one others join by ("" with `why` when it cannot).
    std::string (*serve)(std::string& shown, std::string& why);
};

// The command line followed: --help, --version, a replay to record or play,
// the player's own folder, a check on the headless twin, online play (with
// `online`, else refused); else the game from its start-up, on the backend
// the main chose. Returns the exit status of a run that ends here (the game
// itself ends the program).
int run_program(int argc, char** argv, const OnlinePlay* online = nullptr);

// The window's link to a rooms server: a WebSocket on a thread of its own,
// so that the game's own waits never hold its traffic up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/transport.h"

// Connects to ws://host:port/path in the background: the link is
// Connecting until the handshake is done (or Closed, saying why, when it
// fails within about 5 s).
Link ws_connect(const std::string& host, std::uint16_t port, const std::string& path);

// Readable while a message waits on the link (or once it has closed), for
// a wait that sleeps in poll(): -1 for a link of another kind.
int ws_wake_fd(Link link);

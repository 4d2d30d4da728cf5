// The rooms server on the network: one io_context on one thread, WebSocket
// connections handed to the hub, and plain HTTP GETs answered from the
// page's folder. The strandor-rooms program runs it; the game can run it on
// a thread of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/online/hub.h"

struct WsServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8000;        // 0: any free port (ws_server_address says which)
    std::string site;                 // the page's folder; empty serves no page
    online::HubLimits limits;
    std::size_t max_sockets = 8192;   // WebSocket and HTTP together
    int sockets_per_address = 64;
    std::size_t max_backlog_bytes = std::size_t{1} << 20;  // unsent to one reader before it is cut off
    std::uint64_t random_seed = 0;    // 0: from std::random_device
};

struct WsServer;

// Binds and listens; null with `why` when it cannot.
WsServer* ws_server_open(const WsServerOptions& options, std::string& why);

// "127.0.0.1:8000", the port as bound.
std::string ws_server_address(const WsServer* server);

// Ends ws_server_run on SIGINT or SIGTERM (for a program that is only a server).
void ws_server_stop_on_signals(WsServer* server);

// Serves on the calling thread until stopped.
void ws_server_run(WsServer* server);

// From any thread: ws_server_run returns soon after.
void ws_server_stop(WsServer* server);

// After ws_server_run returned (or was never called).
void ws_server_close(WsServer* server);

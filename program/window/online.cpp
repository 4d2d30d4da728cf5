#include "program/window/online.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/files/site_folder.h"
#include "platform/lockstep/lockstep.h"
#include "platform/net/ws/client.h"
#include "platform/net/ws/server.h"
#include "platform/sdl/backend.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kRoomsPort = 8000;

const LockstepDevice& window_device(Link link) { return sdl_lockstep_device(ws_wake_fd(link)); }

// An address others on the network reach this machine by: the first IPv4
// of an interface that is up and not the loopback, else the loopback.
std::string lan_address() {
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
        break;
    }
    freeifaddrs(list);
    return found;
}

// The page, when it is at hand: the install's, or a build's beside this one.
std::string site_folder() {
    if (std::string installed = installed_site_folder(); !installed.empty()) return installed;
    std::error_code ec;
    const fs::path build = fs::read_symlink("/proc/self/exe", ec).parent_path() / ".." / "web" / "site";
    return fs::is_regular_file(build / "index.html", ec) ? fs::canonical(build, ec).string() : "";
}

std::string serve(std::string& shown, std::string& why) {
    WsServerOptions options;
    options.address = "0.0.0.0";
    options.port = kRoomsPort;
    options.site = site_folder();
    WsServer* server = ws_server_open(options, why);
    if (!server) return "";
    // It serves until the game ends; the game's end ends it.
    std::thread([server] { ws_server_run(server); }).detach();
    shown = "ws://" + lan_address() + ":" + std::to_string(kRoomsPort);
    return "ws://127.0.0.1:" + std::to_string(kRoomsPort);
}

}  // namespace

const OnlinePlay window_online_play = {ws_connect, window_device, serve};

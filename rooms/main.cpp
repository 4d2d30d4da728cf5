// strandor-rooms: the rooms server for online play, and the web page beside
// it. One command, one line on standard output saying where it listens;
// SIGINT or SIGTERM end it.
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/site_folder.h"
#include "platform/machine/build_info.h"
#include "platform/net/ws/server.h"

namespace {

// Holds the defaults until an option replaces them. A non-empty error stops the parsing and
// outranks help and version in main.
struct Options {
    std::string listen = "127.0.0.1:8000";
    std::string site;
    bool help = false, version = false;
    std::string error;
};

constexpr const char* kHelp =
    "Usage: strandor-rooms [OPTION]...\n"
    "The rooms server for online play: players create a room, others join it by\n"
    "its code, and the server relays their keys tick by tick; anyone may watch a\n"
    "room from its start. It also serves the web page from a folder.\n\n"
    "      --listen ADDR:PORT  listen there (default 127.0.0.1:8000; [::1]:8000 for\n"
    "                          IPv6, port 0 for any free one)\n"
    "      --site DIR          serve the web page in DIR (index.html, strandor.js,\n"
    "                          strandor.wasm, ...); a .gz beside a file goes to\n"
    "                          browsers that take gzip (default: the page an\n"
    "                          install ships, when there is one)\n"
    "  -h, --help              show this help and exit\n"
    "      --version           show the version and exit\n\n"
    "It prints the address it listens on, then serves until SIGINT or SIGTERM.\n"
    "Put it behind a TLS proxy to offer it on the Internet (wss://).\n";

// Reads the arguments left to right and stops at the first error. An option given twice keeps its
// last value, because each one simply overwrites the field.
Options parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        const std::string& arg = args[i];
        // Only an argument starting with "--" is split, at its first "=": "--site=/srv/a=b" gives
        // the name "--site" and the value "/srv/a=b". Otherwise equals is npos and substr takes
        // the whole argument, so "-h=1" is reported as an unknown option.
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        // Points at the field the option fills. It is null for the two switches as well as for
        // unknown names, so the switches have to be tested before a null value is taken as an
        // error.
        std::string* value = name == "--listen" ? &o.listen : name == "--site" ? &o.site : nullptr;
        if (name == "--help" || name == "-h" || name == "--version") {
            if (equals != std::string::npos) o.error = "option '" + name + "' takes no value";
            else (name == "--version" ? o.version : o.help) = true;
        } else if (!value) {
            o.error = arg.rfind('-', 0) == 0 ? "unknown option '" + arg + "'" : "unexpected argument '" + arg + "'";
        } else if (equals != std::string::npos) {
            *value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            *value = args[++i];
        } else {
            // Reached only when the option is the last argument and has no "=".
            o.error = "option '" + name + "' needs " + (value == &o.listen ? "ADDR:PORT" : "DIR");
        }
    }
    return o;
}

// Splits at the last colon, so an IPv6 address keeps its own: "[::1]:8000" gives "::1" and 8000.
// On false, address may already be written; port is set only on success.
bool split_listen(const std::string& text, std::string& address, std::uint16_t& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    address = text.substr(0, colon);
    if (address.front() == '[') {
        if (address.back() != ']') return false;
        address = address.substr(1, address.size() - 2);
    }
    const std::string_view digits = std::string_view(text).substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so "80x" is caught by end falling
    // short. A number too big for unsigned comes back as an error, while 70000 converts well and
    // needs the range check.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name in argv[0] is skipped. Exit status 2 means a command line that can't
    // be followed, 1 a server that didn't open.
    const Options o = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!o.error.empty()) {
        std::fprintf(stderr, "strandor-rooms: %s\nTry 'strandor-rooms --help'.\n", o.error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("strandor-rooms %s\n", kProgramVersion);
        return 0;
    }
    WsServerOptions options;
    if (!split_listen(o.listen, options.address, options.port)) {
        std::fprintf(stderr, "strandor-rooms: '%s' is not ADDR:PORT\nTry 'strandor-rooms --help'.\n", o.listen.c_str());
        return 2;
    }
    options.site = o.site.empty() ? installed_site_folder() : o.site;
    // Every player is a socket: take all the descriptors the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // A process may raise its soft limit as far as the hard one without privileges. The result
        // is not checked: if the call fails, the server runs with the limit it had.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::string why;
    WsServer* server = ws_server_open(options, why);
    if (!server) {
        std::fprintf(stderr, "strandor-rooms: %s\n", why.c_str());
        return 1;
    }
    ws_server_stop_on_signals(server);
    // The address is asked of the server, not repeated from the option, since port 0 leaves the
    // choice of port open until the server listens.
    std::printf("strandor-rooms listening on %s\n", ws_server_address(server).c_str());
    // Standard output is fully buffered when it goes to a pipe or file. Without the flush, the
    // line could stay in the buffer for as long as the server runs.
    std::fflush(stdout);
    ws_server_run(server);
    ws_server_close(server);
    return 0;
}

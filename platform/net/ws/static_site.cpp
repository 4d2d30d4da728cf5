/*
 * Turns a request target into a file of the page's folder, with its content type and a choice
 * between the plain and the gzipped form. site_lookup first judges the target as text, then swaps
 * a room code for the index page, and only then asks the disk through inside, which follows links.
 * The caller works out take_gzip beforehand with accepts_gzip. Nothing is remembered between
 * calls.
 */
#include "platform/net/ws/static_site.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/online/room_code.h"

namespace fs = std::filesystem;

namespace {

bool clean_char(char c) {
    // The percent sign is not in the set, so escapes such as %2e are refused and never decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '/';
}

// A regular file that lies inside `root` once every link is followed.
bool inside(const fs::path& root, const fs::path& candidate, fs::path& real) {
    std::error_code ec;
    real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec)) return false;
    // Compares whole path parts, not characters: for root /srv/page, the file /srv/page2/a differs
    // at the second part, though its text begins the same.
    const auto [r, c] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return r == root.end();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string content_type_of(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"},
        {".cfg", "text/plain; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".gz", "application/gzip"},
    }};
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the last ending counts: "app.js.gz" asked for by name is application/gzip.
    for (const auto& [ending, type] : kTypes)
        if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return std::string(type);
    return "application/octet-stream";
}

bool accepts_gzip(std::string_view header) {
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        const std::size_t semi = item.find(';');
        const std::string_view name = trim(item.substr(0, semi));
        // The first gzip entry decides the answer; other codings and "*" are passed over.
        if (name != "gzip" && name != "x-gzip") continue;
        if (semi == std::string_view::npos) return true;
        std::string_view q = trim(item.substr(semi + 1));
        if (q.substr(0, 2) != "q=") return true;
        q.remove_prefix(2);
        // Any character other than 0 and the dot means a weight above zero: q=0.5 accepts through
        // its 5, while q=0.000 refuses.
        return q.find_first_not_of("0.") != std::string_view::npos;  // q=0, q=0.0 refuse it
    }
    return false;
}

SiteLookup site_lookup(const fs::path& root, std::string_view target, bool take_gzip, SiteFile& file) {
    target = target.substr(0, target.find('?'));
    if (target.empty() || target.front() != '/') return SiteLookup::BadTarget;
    for (const char c : target)
        if (!clean_char(c)) return SiteLookup::BadTarget;
    std::string_view name = target.substr(1);
    // No empty, dot or dot-dot parts: a path names one file in one way.
    for (std::string_view rest = name; !rest.empty();) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // The leading dot rules out "." and "..", and hidden files too.
        if (part.empty() || part.front() == '.') return SiteLookup::BadTarget;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Refuses a trailing slash, as in "/js/".
        if (slash != std::string_view::npos && rest.empty()) return SiteLookup::BadTarget;
    }
    // Comes before any look at the disk, so a room code wins over a file of the same name.
    if (name.empty() || !online::normal_room_code(name).empty()) name = "index.html";
    const fs::path wanted = root / fs::path(std::string(name));
    fs::path real;
    // Taken from the name without .gz, so a gzipped script is still sent as a script.
    file.content_type = content_type_of(name);
    // The .gz form is enough by itself; the plain file need not exist.
    if (take_gzip && inside(root, fs::path(wanted.string() + ".gz"), real)) {
        file.path = real;
        file.gzip = true;
        return SiteLookup::Found;
    }
    if (!inside(root, wanted, real)) return SiteLookup::NotFound;
    file.path = real;
    file.gzip = false;
    return SiteLookup::Found;
}

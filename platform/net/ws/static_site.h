// Which file of the page's folder answers a GET, and how: its type, and its
// .gz sibling for a client that takes gzip. Nothing outside the folder is
// ever named, through `..` or through a link that leads out.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

enum class SiteLookup { Found, NotFound, BadTarget };

struct SiteFile {
    std::filesystem::path path;
    std::string content_type;
    bool gzip = false;  // path is the .gz sibling: send it as Content-Encoding: gzip
};

// `root` as made by std::filesystem::canonical. "/" and "/CODE" (a room
// code, in any case) give index.html, so that a link carries the code.
SiteLookup site_lookup(const std::filesystem::path& root, std::string_view target, bool take_gzip, SiteFile& file);

std::string content_type_of(std::string_view file_name);

// Whether an Accept-Encoding header takes gzip (and not with q=0).
bool accepts_gzip(std::string_view accept_encoding);

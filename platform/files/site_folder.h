// The web page's folder that an install ships beside the game's data
// (share/strandor/web), for the rooms server to serve: strandor-rooms by
// default, and the game's own server when it hosts.
#pragma once

#include <string>

// The site folder of the program at `program` (a path): ../share/strandor/web
// beside its folder, as an install lays it out; "" unless it holds index.html.
std::string site_folder_beside(const std::string& program);
// Beside the running program, else in the data folder configured at build
// time; "" when neither holds the page.
std::string installed_site_folder();

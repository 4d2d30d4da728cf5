#pragma once

// What --version prints and what a replay says it was recorded by.
constexpr const char* kGameVersion = "1.0";

#include "shell/command_line.h"

#include <string_view>

namespace {

struct Option {
    std::string_view name;
    std::string CommandLine::*file;  // the option's argument goes here
    bool CommandLine::*flag;         // or the option sets this
};

constexpr Option kOptions[] = {
    {"--record", &CommandLine::record, nullptr},
    {"--replay", &CommandLine::replay, nullptr},
    {"--check", nullptr, &CommandLine::check},
};

}  // namespace

bool parse_command_line(int argc, const char* const* argv, CommandLine& options, std::string& error) {
    options = CommandLine{};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (o.name == arg) option = &o;
        if (!option) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        if (option->flag) {
            options.*option->flag = true;
            continue;
        }
        if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
            error = std::string(arg) + " needs a file name";
            return false;
        }
        options.*option->file = argv[++i];
    }
    if (options.check && options.replay.empty()) {
        error = "--check needs --replay FILE";
        return false;
    }
    if (!options.record.empty() && !options.replay.empty()) {
        error = "--record and --replay do not go together";
        return false;
    }
    return true;
}

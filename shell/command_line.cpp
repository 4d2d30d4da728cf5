/*
 * Turns the command line into a CommandLine and writes the help from the same option table, so the
 * two can't drift apart. Parsing first takes the arguments one by one, storing through the member
 * pointers of the matching row, then checks which options go together. The first problem found
 * ends the work and is handed back as text in the error field; nothing is printed here.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/machine/build_info.h"

namespace {

// The pointers in a row decide how it is parsed: a flag alone is a switch, a value alone must be
// given a value, and both together make the value optional. A row with a value also needs a
// value_name, since the error messages append it. The help lists the rows in this order.
constexpr std::array kOptions = {
    OptionRow{"--user-data", nullptr, &CommandLine::user_data, nullptr, nullptr,
              "play in your own settings folder (made on first start)"},
    OptionRow{"--record", nullptr, nullptr, &CommandLine::record, "FILE",
              "write a replay of this session to FILE, a new file"},
    OptionRow{"--overwrite", nullptr, &CommandLine::overwrite, nullptr, nullptr,
              "with --record: FILE may be an earlier replay, to replace"},
    OptionRow{"--replay", nullptr, nullptr, &CommandLine::replay, "FILE",
              "watch a recorded session again (Space, Right, Esc)"},
    OptionRow{"--check", nullptr, &CommandLine::check, nullptr, nullptr,
              "with --replay: check it with no window, as fast as it goes"},
    OptionRow{"--host", nullptr, &CommandLine::host, &CommandLine::host_at, "[URL]",
              "play online: make a room on URL, or on a server of its own"},
    OptionRow{"--join", nullptr, nullptr, &CommandLine::join, "ROOM", "play online in ROOM"},
    OptionRow{"--watch", nullptr, nullptr, &CommandLine::watch, "ROOM", "watch ROOM from its start (Esc leaves)"},
    OptionRow{"--name", nullptr, nullptr, &CommandLine::name, "NAME",
              "online: how the others see you (your login name)"},
    OptionRow{"--help", "-h", &CommandLine::help, nullptr, nullptr, "show this help and exit"},
    OptionRow{"--version", nullptr, &CommandLine::version, nullptr, nullptr, "show the version and exit"},
};

// Returns a pointer into the table, so an option has the same address whichever of its names was
// used. The alias is tested first because comparing a name with a null pointer is not allowed.
const OptionRow* find_option(std::string_view name, std::span<const OptionRow> options) {
    for (const OptionRow& row : options)
        if (name == row.name || (row.alias && name == row.alias)) return &row;
    return nullptr;
}

// Four blanks stand in for a missing alias, the width of "-h, ", so that the long names line up.
std::string option_column(const OptionRow& row) {
    std::string text = row.alias ? std::string(row.alias) + ", " : "    ";
    text += row.name;
    if (row.value_name) text += std::string(" ") + row.value_name;
    return text;
}

}  // namespace

std::span<const OptionRow> command_line_options() { return kOptions; }

CommandLine parse_command_line(std::span<const std::string> args, std::span<const OptionRow> options) {
    CommandLine asked;
    // Remembers the options that must have a value, to refuse a second one. Plain switches are not
    // recorded, as repeating one changes nothing.
    std::vector<const OptionRow*> given;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size() && asked.error.empty(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is special. No argument is accepted without an option, so whatever
        // follows it, a second "--" included, is reported as unexpected.
        if (arg == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        // The split is at the first "=", so "--record=a=b" gives the value "a=b". Short options
        // are not split.
        const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const OptionRow* row = options_ended ? nullptr : find_option(name, options);
        if (!row) {
            asked.error = arg.rfind('-', 0) == 0 && !options_ended ? "unknown option '" + arg + "'"
                                                                   : "unexpected argument '" + arg + "'";
        } else if (row->flag && row->value) {
            // A value of its own may follow: "--host" or "--host ws://HOST:PORT".
            if (asked.*(row->flag)) asked.error = "option '" + std::string(row->name) + "' is given twice";
            // The flag records that the option was given even when no value follows, and it is
            // also what the test for a second use reads.
            asked.*(row->flag) = true;
            // The next argument is taken only if it doesn't start with "-": "--host --name Ann"
            // leaves host_at empty and goes on to read "--name" as an option.
            if (equals != std::string::npos) asked.*(row->value) = arg.substr(equals + 1);
            else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) asked.*(row->value) = args[++i];
            // "--host=" announces a value and gives none, so it is refused, while a bare "--host"
            // is fine.
            if (equals != std::string::npos && (asked.*(row->value)).empty())
                asked.error = "option '" + name + "' needs " + row->value_name;
        } else if (row->flag) {
            if (equals != std::string::npos) asked.error = "option '" + name + "' takes no value";
            else asked.*(row->flag) = true;
        } else if (std::find(given.begin(), given.end(), row) != given.end()) {
            asked.error = "option '" + std::string(row->name) + "' is given twice";
        } else {
            given.push_back(row);
            // A required value is taken from the next argument as it stands. With no argument left
            // the string stays empty, so a missing value and an empty one end in the same error.
            std::string value;
            if (equals != std::string::npos) value = arg.substr(equals + 1);
            else if (i + 1 < args.size()) value = args[++i];
            // An empty FILE would be no file at all.
            if (value.empty()) asked.error = "option '" + name + "' needs " + row->value_name;
            else asked.*(row->value) = value;
        }
    }
    // Help and version skip the checks below, so "--help --check" still shows the help. An error
    // from the loop is returned even when help was asked for.
    if (!asked.error.empty() || asked.help || asked.version) return asked;
    if (asked.check && asked.replay.empty()) asked.error = "option '--check' needs --replay FILE";
    else if (asked.overwrite && asked.record.empty()) asked.error = "option '--overwrite' needs --record FILE";
    else if (!asked.record.empty() && !asked.replay.empty())
        asked.error = "options '--record' and '--replay' do not go together";
    if (!asked.error.empty()) return asked;
    // Each condition counts as 0 or 1, so "--host" with "--join ROOM" makes 2 and is refused
    // below.
    const int online = asked.host + !asked.join.empty() + !asked.watch.empty();
    // At most one message is set, the first that applies. A name is refused with "--watch" as well
    // as outside online play, since only a host or a joining player uses it.
    if (online > 1) asked.error = "options '--host', '--join' and '--watch' do not go together";
    else if (online && !asked.replay.empty()) asked.error = "option '--replay' does not go with online play";
    else if (!asked.name.empty() && !asked.host && asked.join.empty())
        asked.error = "option '--name' needs --host or --join";
    return asked;
}

std::string help_text(const std::string& player_folder, std::span<const OptionRow> options) {
    std::size_t width = 0;
    // The widest option column sets the width for all rows, so it has to be known before the first
    // row is written.
    for (const OptionRow& row : options) width = std::max(width, option_column(row).size());
    std::string text =
        "Usage: strandor [OPTION]...\n"
        "A light-cycle duel for two to four players at one keyboard.\n\n";
    for (const OptionRow& row : options) {
        std::string column = option_column(row);
        column.resize(width, ' ');
        text += "  " + column + "  " + row.help + "\n";
    }
    text +=
        "\nKeys: cycle 1 turns left and right with Q W, cycle 2 with B N, cycle 3 with\n"
        "= \\, cycle 4 with Down Right; Esc ends a round. Menus: Up, Down, Enter.\n"
        "Up to four pads steer the human cycles in turn. Pause or a pad's Start\n"
        "holds a round. Alt+Enter toggles fullscreen.\n\n"
        "Online: URL is ws://HOST:PORT, a rooms server's; ROOM is ws://HOST:PORT/CODE\n"
        "(or http://HOST:PORT/CODE), the join address the host's game shows. The\n"
        "host's Enter starts the session; every machine then plays the same game.\n\n"
        "Settings: STRANDOR.CFG in the folder the game is started in, written by\n"
        "\"Save Config\". With --user-data that folder is ";
    // With no player folder known, the general rule for finding it is printed in place of a path.
    text += player_folder.empty() ? "$XDG_DATA_HOME/strandor\n(~/.local/share/strandor)" : player_folder;
    text += ",\nwhere the first start puts a copy of the shipped file. See strandor(6).\n";
    return text;
}

std::string version_text() { return std::string("strandor ") + kProgramVersion + "\n"; }

std::vector<std::string> missing_settings_hint() {
    // The lines are 38 and 39 characters long, so there is hardly room to add to either within 40
    // columns.
    return {"To play from your own settings folder,", "start the game as: strandor --user-data"};
}

// The game as a web page: the browser backend, chosen before anything else,
// told which settings file the game reads so that the page can check an
// upload as the game would; then the online session the page asked for, if
// any, from its room screen on.
#include "platform/web/backend.h"
#include "program/program.h"
#include "state/settings_file.h"

int main(int argc, char** argv) {
    use_backend(web_backend);
    web_settings_file(kSettingsFileName, kSettingsNumbers);
    web_begin_session(kSettingsFileName);
    return run_program(argc, argv);
}

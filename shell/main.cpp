#include "platform/platform.h"
#include "shell/shell.h"

int main() {
    catch_stop_signals();
    start_up();
}

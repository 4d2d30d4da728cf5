#include "shell/shell.h"

int main() { start_up(); }

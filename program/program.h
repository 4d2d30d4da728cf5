// The program as a whole, above the game: a main for each backend chooses
// it, then hands over here. Only program/ includes this.
#pragma once

// The command line followed: --help, --version, a replay to record or play,
// the player's own folder, a check on the headless twin; else the game from
// its start-up, on the backend the main chose. Returns the exit status of a
// run that ends here (the game itself ends the program).
int run_program(int argc, char** argv);

// The viewer of a replay being watched: the controls laid over the picture
// (or why it stopped), and the pause its Space key makes.
#pragma once

// Puts them in the overlay as the replay stands now; with no replay being
// watched, the overlay is hidden.
void show_watch_overlay();

// Game time stands still while the window lives: a round held, or a watched
// replay paused by its viewer or stopped at its note.
bool game_time_held();

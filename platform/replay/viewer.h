// What a replay being watched lays over the picture: its controls, or why
// it stopped.
#pragma once

// Puts them in the overlay as the replay stands now; with no replay being
// watched, the overlay is hidden.
void show_watch_overlay();

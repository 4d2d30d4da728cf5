#pragma once

// Picks the next direction of game.current_cycle, a computer cycle.
void cpu_steer();

// PLACEHOLDER until computer steering lands: drives straight on.
#include "game/cpu_steer.h"

void cpu_steer() {}

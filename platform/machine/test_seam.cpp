/*
 * Defines the shared test settings, which start empty and off.
 */
#include "platform/machine/test_seam.h"

namespace machine {
TestSeam test_seam;
}

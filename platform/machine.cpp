/*
 * Defines the shared machine and selects its backend.
 */
#include "platform/machine.h"

#include "platform/backend.h"

Machine machine;

// Stores only the address: `backend` must outlive its use.
void use_backend(const Backend& backend) { machine.backend = &backend; }

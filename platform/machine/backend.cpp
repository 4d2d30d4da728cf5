#include "platform/machine/machine.h"

#include "platform/machine/backend.h"

Machine machine;

void use_backend(const Backend& backend) { machine.backend = &backend; }

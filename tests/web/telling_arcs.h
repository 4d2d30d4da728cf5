// The arcs part of the browser tests' batch (tests/web/sessions.cpp).
#pragma once

// Draws them on a fresh twin and prints a line of hashes per kind and radius.
void print_telling_arcs();

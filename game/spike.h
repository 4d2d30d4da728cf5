// A thin spike: an arc a thousandth of a radian long from angle a / 1000,
// both ends joined to the centre. Shared by straw, spluts and explosion debris.
#pragma once

void draw_spike(double cx, double cy, double radius, long a, int color);

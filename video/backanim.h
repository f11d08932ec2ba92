// Background animations that run inside a place.
#pragma once

struct BackAnim;

BackAnim* LoadBackAnim(const char* path);

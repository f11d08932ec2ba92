// The demo's generator: every picture, background animation, video frame and
// the fallback font of the demo game are drawn here.
#pragma once

#include <string>

#include "canvas.h"

// Place pictures (scenes.cpp). `root` is the game directory.
bool GenLicence(const std::string& root);
bool GenLoading(const std::string& root);
bool GenRamp(const std::string& root);
bool GenControl(const std::string& root);
bool GenCargo(const std::string& root);
bool GenBar(const std::string& root);

// Interface pictures (ui.cpp): pointers, PDA device, mask, icons, item icons.
bool GenPointers(const std::string& root);
bool GenPda(const std::string& root);
bool GenItemIcons(const std::string& root);

// Scene pieces shared by stills and animations (scenes.cpp).
void DrawRamp(Canvas& c);
void DrawBeacon(Canvas& c, float phase);  // tower beacon, phase 0..1 of a turn
// The control room; cleared: the terminal reads the clearance; fansOff:
// the fan switches are down.
void DrawControl(Canvas& c, bool cleared = false, bool fansOff = false);
void DrawConsoleLeds(Canvas& c, unsigned pattern);  // one bit per LED
void DrawPdaIcon(Canvas& c, float x, float y);      // the small PDA hot spot

// Animations (anims.cpp): background animations as AAF files, and the
// take-off frames that tarvelkit packs into the cut-scene.
bool GenBackAnims(const std::string& root);
bool GenTakeoffFrames(const std::string& workdir);

// A small ZFON font (fontfile.cpp), used when tarvelkit cannot build fonts.
bool GenFallbackFont(const std::string& path);
// Copies a one-font ZFON file without the blank rows above and below the
// glyphs; fails when more than maxRows rows are left (0: no limit).
bool TrimFont(const std::string& in, const std::string& out, int maxRows);

// Layout shared by the pictures, the animations and the scripts.
namespace layout {
// Ramp (1024 x 768).
constexpr int kRampW = 1024, kRampH = 768, kHorizon = 330;
// Beacon animation rectangle on the ramp (page coordinates).
constexpr int kBeaconX = 71, kBeaconY = 56, kBeaconW = 88, kBeaconH = 48;
// Console LED animation rectangle in the control room.
constexpr int kLedsX = 40, kLedsY = 352, kLedsW = 240, kLedsH = 32;
constexpr int kLedCols = 12, kLedRows = 2;
// The keycard item in the cargo bay: x1, y1, x2, y2.
constexpr int kCardX1 = 400, kCardY1 = 286, kCardX2 = 520, kCardY2 = 430;
}  // namespace layout

// SDL2 display: a 640 x 480 logical screen in a window (or desktop full
// screen), scaled by whole numbers, fed from the page through a streaming
// RGB565 texture.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "base/clock.h"
#include "base/log.h"
#include "gui/display.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/sdl/sdl_backend.h"
#include "gui/sdl/sdl_events.h"

uint32_t sdl_flags = 0;
const GuiBackend sdl_mGuiBackend = {"sdl", GUI_Init_sdl};

static SDL_Window* sdl_mWindow = nullptr;
static SDL_Renderer* sdl_mRenderer = nullptr;
static SDL_Texture* sdl_mTexture = nullptr;
static int gfx_mOwnPage = 0;
static int sdl_mScale = 0;

constexpr int SDL_MAX_AUTO_SCALE = 3;
constexpr int SDL_MAX_SCALE = 4;

int sdl_ChooseScale(int configured, int desktopW, int desktopH)
{
    if (configured >= 1 && configured <= SDL_MAX_SCALE)
        return configured;
    for (int s = SDL_MAX_AUTO_SCALE; s > 1; --s)
        if (GFX_SCREEN_W * s <= desktopW && GFX_SCREEN_H * s <= desktopH)
            return s;
    return 1;
}

int sdl_FitScale(int scale, int usableW, int usableH, int frameW, int frameH)
{
    while (scale > 1 && (GFX_SCREEN_W * scale + frameW > usableW || GFX_SCREEN_H * scale + frameH > usableH))
        --scale;
    return scale < 1 ? 1 : scale;
}

int sdl_CurrentScale() { return sdl_mWindow ? sdl_mScale : 0; }

// The window as it was before full screen, to return to: without a window
// manager nothing else puts it back.
static SDL_Rect sdl_mWindowed = {0, 0, 0, 0};

int sdl_WindowScale()
{
    if (!sdl_mWindow)
        return 0;
    int w = 0, h = 0;
    if (gui_mFullscreen) {
        w = sdl_mWindowed.w;
        h = sdl_mWindowed.h;
    } else {
        SDL_GetWindowSize(sdl_mWindow, &w, &h);
    }
    if (w <= 0 || h <= 0)
        return sdl_mScale;
    const int s = w / GFX_SCREEN_W < h / GFX_SCREEN_H ? w / GFX_SCREEN_W : h / GFX_SCREEN_H;
    return s < 1 ? 1 : s > SDL_MAX_SCALE ? SDL_MAX_SCALE : s;
}

// Where a window of the given size and frame stands centred in the usable
// area (the client area's top left; the frame lies around it).
static void sdl_Centre(const SDL_Rect& usable, int w, int h, int left, int top, int right, int bottom, int* x, int* y)
{
    *x = usable.x + (usable.w - (w + left + right)) / 2 + left;
    *y = usable.y + (usable.h - (h + top + bottom)) / 2 + top;
    // A window larger than the area keeps its title bar on screen.
    if (*x - left < usable.x)
        *x = usable.x + left;
    if (*y - top < usable.y)
        *y = usable.y + top;
}
SDL_Window* sdl_GetWindow() { return sdl_mWindow; }
SDL_Renderer* sdl_GetRenderer() { return sdl_mRenderer; }

static void sdl_DestroyWindow()
{
    if (sdl_mTexture)
        SDL_DestroyTexture(sdl_mTexture);
    if (sdl_mRenderer)
        SDL_DestroyRenderer(sdl_mRenderer);
    if (sdl_mWindow)
        SDL_DestroyWindow(sdl_mWindow);
    sdl_mTexture = nullptr;
    sdl_mRenderer = nullptr;
    sdl_mWindow = nullptr;
}

#ifdef __EMSCRIPTEN__
// In a web page the canvas stays 640 x 480; the page scales it by whole
// numbers to fit its window and takes it full screen itself, with Alt+Enter
// or its button (a browser goes full screen only inside an input handler).
constexpr uint32_t SDL_WINDOW_SIZING = 0;
#else
constexpr uint32_t SDL_WINDOW_SIZING = SDL_WINDOW_RESIZABLE;
#endif

#ifdef __EMSCRIPTEN__
// The page shows the canvas only when the engine sleeps, so a blit keeps the
// screen's pixels and the last one kept goes to the canvas just before the
// engine sleeps: pictures that no one could see cost no upload.
static uint16_t sdl_mKept[GFX_SCREEN_W * GFX_SCREEN_H];
static bool sdl_mKeptNew = false;
// What the canvas shows, so that only the rectangle that changed is
// converted and uploaded: a background animation changes a small part of
// the screen, and a whole 640 x 480 upload per frame was most of the
// page's processor time while a place stood still.
static uint16_t sdl_mShown[GFX_SCREEN_W * GFX_SCREEN_H];
static bool sdl_mShownValid = false;

// Puts the rectangle of a 640 x 480 RGB565 picture on the page's canvas.
EM_JS(void, sdl_PutRect, (const uint16_t* px, int x, int y, int w, int h), {
    var m = Module;
    if (!m['tarvelImage']) {
        m['tarvelContext'] = m['canvas'].getContext('2d');
        m['tarvelImage'] = m['tarvelContext'].createImageData(640, 480);
    }
    var d = m['tarvelImage'].data;
    for (var row = y; row < y + h; row++) {
        var s = (px >> 1) + row * 640 + x, o = (row * 640 + x) * 4;
        for (var i = 0; i < w; i++) {
            var v = HEAPU16[s++], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            d[o] = (r << 3) | (r >> 2);
            d[o + 1] = (g << 2) | (g >> 4);
            d[o + 2] = (b << 3) | (b >> 2);
            d[o + 3] = 255;
            o += 4;
        }
    }
    m['tarvelContext'].putImageData(m['tarvelImage'], 0, 0, x, y, w, h);
});

static void sdl_ShowKept()
{
    if (!sdl_mKeptNew || !sdl_mWindow)
        return;
    sdl_mKeptNew = false;
    constexpr int W = GFX_SCREEN_W, H = GFX_SCREEN_H;
    int top = 0, bottom = H - 1, left = 0, right = W - 1;
    if (sdl_mShownValid) {
        while (top < H && !std::memcmp(sdl_mKept + top * W, sdl_mShown + top * W, W * sizeof(uint16_t)))
            ++top;
        if (top == H)
            return;  // nothing changed
        while (!std::memcmp(sdl_mKept + bottom * W, sdl_mShown + bottom * W, W * sizeof(uint16_t)))
            --bottom;
        left = W;
        right = -1;
        for (int y = top; y <= bottom; ++y) {
            const uint16_t* a = sdl_mKept + y * W;
            const uint16_t* b = sdl_mShown + y * W;
            int l = 0, r = W - 1;
            while (l < left && a[l] == b[l])
                ++l;
            while (r > right && a[r] == b[r])
                --r;
            if (l < left)
                left = l;
            if (r > right)
                right = r;
        }
    }
    sdl_PutRect(sdl_mKept, left, top, right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        std::memcpy(sdl_mShown + y * W + left, sdl_mKept + y * W + left, size_t(right - left + 1) * sizeof(uint16_t));
    sdl_mShownValid = true;
}
#endif

// The frame a window manager puts round the window arrives a little after
// the window is mapped; without a window manager there is none, and the
// wait ends after SDL_FRAME_WAIT_MS.
constexpr int SDL_FRAME_WAIT_MS = 300;

static void sdl_WaitForFrame(int* top, int* left, int* bottom, int* right)
{
    *top = *left = *bottom = *right = 0;
#ifdef __EMSCRIPTEN__
    return;  // a canvas has no frame
#endif
    for (int waited = 0;; waited += 10) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(sdl_mWindow, top, left, bottom, right) != 0) {
            // The video driver knows no frames (the dummy one).
            *top = *left = *bottom = *right = 0;
            return;
        }
        if (*top || *left || *bottom || *right || waited >= SDL_FRAME_WAIT_MS)
            return;
        SDL_Delay(10);
    }
}

static int sdl_OpenWindow(int scale)
{
#ifdef __EMSCRIPTEN__
    scale = 1;
#endif
    // The usable area leaves out panels and docks; the window's frame is
    // known once the window is mapped (none without a window manager).
    SDL_Rect desk{0, 0, GFX_SCREEN_W, GFX_SCREEN_H};
    if (SDL_GetDisplayUsableBounds(0, &desk) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            desk.w = mode.w;
            desk.h = mode.h;
        }
    }
    const bool automatic = !(scale >= 1 && scale <= SDL_MAX_SCALE);
    sdl_mScale = sdl_ChooseScale(scale, desk.w, desk.h);
    sdl_mWindow = SDL_CreateWindow("tarvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_SCREEN_W * sdl_mScale,
                                   GFX_SCREEN_H * sdl_mScale, sdl_flags | SDL_WINDOW_SIZING);
    if (sdl_mWindow) {
        SDL_SetWindowMinimumSize(sdl_mWindow, GFX_SCREEN_W, GFX_SCREEN_H);
        // First the renderer: it may make the window anew (for another
        // visual), and the frame and the place belong to the final one.
        sdl_mRenderer = SDL_CreateRenderer(sdl_mWindow, -1, 0);
        int top = 0, left = 0, bottom = 0, right = 0;
        sdl_WaitForFrame(&top, &left, &bottom, &right);
        if (automatic) {
            const int fit = sdl_FitScale(sdl_mScale, desk.w, desk.h, left + right, top + bottom);
            if (fit != sdl_mScale) {
                GLogging(LOG_MSG, "GUI! SDL(GFX): scale %d and the window's frame do not fit %dx%d; scale %d\n",
                         sdl_mScale, desk.w, desk.h, fit);
                sdl_mScale = fit;
                SDL_SetWindowSize(sdl_mWindow, GFX_SCREEN_W * fit, GFX_SCREEN_H * fit);
            }
        }
        if (!(sdl_flags & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
            int x = 0, y = 0;
            sdl_Centre(desk, GFX_SCREEN_W * sdl_mScale, GFX_SCREEN_H * sdl_mScale, left, top, right, bottom, &x, &y);
            SDL_SetWindowPosition(sdl_mWindow, x, y);
        }
        sdl_mWindowed = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_SCREEN_W * sdl_mScale,
                         GFX_SCREEN_H * sdl_mScale};
        if (!(sdl_flags & SDL_WINDOW_FULLSCREEN_DESKTOP))
            SDL_GetWindowPosition(sdl_mWindow, &sdl_mWindowed.x, &sdl_mWindowed.y);
    }
    if (sdl_mRenderer) {
        // Mouse events then arrive in logical 640 x 480 coordinates.
        SDL_RenderSetLogicalSize(sdl_mRenderer, GFX_SCREEN_W, GFX_SCREEN_H);
        SDL_RenderSetIntegerScale(sdl_mRenderer, SDL_TRUE);
        sdl_mTexture = SDL_CreateTexture(sdl_mRenderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                         GFX_SCREEN_W, GFX_SCREEN_H);
    }
    if (!sdl_mTexture) {
        GLogging(LOG_ERR, "GUI! SDL(GFX) Cannot set video mode: %s\n", SDL_GetError());
        sdl_DestroyWindow();
        return 0;
    }
    // Black until the first blit.
    SDL_SetRenderDrawColor(sdl_mRenderer, 0, 0, 0, 255);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl_mTexture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, size_t(pitch) * GFX_SCREEN_H);
        SDL_UnlockTexture(sdl_mTexture);
    }
    return 1;
}

int gfx_Init_sdl(const char* argument, int scale)
{
#ifdef __EMSCRIPTEN__
    const bool full = false;  // a page cannot start full screen
    (void)argument;
#else
    const bool full = argument && std::strcmp(argument, "full") == 0;
#endif
    sdl_flags = full ? uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u;

    // The engine installs its own SIGINT/SIGTERM handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
#ifdef __EMSCRIPTEN__
    // The engine hands the page back to the browser where it sleeps; SDL
    // would also do it after every picture shown, which makes every frame
    // wait for the browser's next turn.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    // A 2D canvas rather than WebGL: one picture of 640 x 480 a frame needs
    // no GPU, and the page's processor time while a place stands and
    // animates is half what WebGL takes.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        GLogging(LOG_ERR, "GUI! SDL(GFX) Init error: %s.\n", SDL_GetError());
        return 0;
    }
    // SDL_Quit is not left to run at process exit: when the X server goes
    // away, Xlib ends the process from its error handler, and SDL_Quit would
    // then wait for ever on the dead connection. The display's exit quits
    // SDL instead.
    if (!sdl_OpenWindow(scale)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }

    auto* info = static_cast<GfxInfo*>(std::calloc(1, sizeof(GfxInfo)));
    if (!info) {
        GLogging(LOG_MSG, "GUI! SDL(GFX): Error allocating info struct.\n");
        sdl_DestroyWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    gfx_InitInfo(info);
    gfx_mInfo = info;
    info->blit = gfx_Blit_sdl;
    info->exit = gfx_Exit_sdl;
    info->pollEvent = PollEvent_sdl;
    info->vPage = gfx_AllocNewPage();
    if (!info->vPage) {
        // Drawing needs a page: without one the display is not usable.
        gfx_Exit_sdl();
        return 0;
    }
    gfx_mOwnPage = 1;
    std::memset(info->vPage, 0, size_t(info->pageBytes));

    SDL_ShowCursor(SDL_DISABLE);
    gui_mFullscreen = full ? 1 : 0;
    gui_mWindowScale = sdl_WindowScale;
    if (full)
        SDL_SetRelativeMouseMode(SDL_TRUE);
    if (!evt_mSource)
        evt_mSource = &sdl_mEventSource;

    GLogging(LOG_MSG, "GUI! SDL(GFX): %dx%dx%d (%d byte) Page = %ld bytes, fullscreen: %s\n", info->realXSize,
             info->realYSize, info->colors, info->bpp, long(info->screenBytes), full ? "Yes" : "No");
    GLogging(LOG_MSG, "GUI! SDL(GFX): window scale %d (video driver %s)\n", sdl_mScale,
             SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
    return 1;
}

void gfx_Exit_sdl()
{
    if (gfx_mInfo && gfx_mOwnPage)
        gfx_FreePage(gfx_mInfo->vPage);
    gfx_mOwnPage = 0;
    if (gfx_mInfo && gfx_mVPage == gfx_mInfo->vPage)
        gfx_mVPage = nullptr;
    std::free(gfx_mInfo);
    gfx_mInfo = nullptr;
    if (evt_mSource == &sdl_mEventSource)
        evt_mSource = nullptr;
#ifdef __EMSCRIPTEN__
    if (clock_mBeforeSleep == sdl_ShowKept)
        clock_mBeforeSleep = nullptr;
    sdl_mKeptNew = false;
    sdl_mShownValid = false;
#endif
    if (sdl_mWindow) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        sdl_DestroyWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
    gui_mFullscreen = 0;
    gui_mWindowScale = nullptr;
}

int GUI_Init_sdl(const char* argument, int scale)
{
    if (!gfx_Init_sdl(argument, scale))
        return 0;
    if (!mouse_Init_sdl(0, 0, gfx_mInfo->realXSize, gfx_mInfo->realYSize))
        return 0;
    return keyboard_Init_sdl();
}

void sdl_Present()
{
#ifdef __EMSCRIPTEN__
    // The canvas is the page's: the whole kept picture goes to it again.
    sdl_mShownValid = false;
    sdl_mKeptNew = true;
    sdl_ShowKept();
    return;
#endif
    if (!sdl_mRenderer)
        return;
    SDL_RenderClear(sdl_mRenderer);
    SDL_RenderCopy(sdl_mRenderer, sdl_mTexture, nullptr, nullptr);
    SDL_RenderPresent(sdl_mRenderer);
}


void gfx_Blit_sdl(uint16_t* page)
{
    if (!page || !sdl_mTexture || !gfx_mInfo)
        return;
    const GfxInfo* g = gfx_mInfo;
    // The window must lie inside the page whatever the offsets say.
    const int vx = g->virtualX < 0 ? 0 : g->virtualX > g->xSize - g->realXSize ? g->xSize - g->realXSize : g->virtualX;
    const int vy = g->virtualY < 0 ? 0 : g->virtualY > g->ySize - g->realYSize ? g->ySize - g->realYSize : g->virtualY;
    const uint16_t* from = page + size_t(vy) * size_t(g->xSize) + size_t(vx);
#ifdef __EMSCRIPTEN__
    for (int y = 0; y < GFX_SCREEN_H; ++y)
        std::memcpy(sdl_mKept + size_t(y) * GFX_SCREEN_W, from + size_t(y) * size_t(g->xSize),
                    GFX_SCREEN_W * sizeof(uint16_t));
    sdl_mKeptNew = true;
    clock_mBeforeSleep = sdl_ShowKept;
#else
    SDL_UpdateTexture(sdl_mTexture, nullptr, from, g->xSize * int(sizeof(uint16_t)));
    sdl_Present();
#endif
}

void sdl_ToggleFullscreen()
{
#ifdef __EMSCRIPTEN__
    return;  // the page's own Alt+Enter
#endif
    if (!sdl_mWindow)
        return;
    const bool full = !gui_mFullscreen;
    if (full) {
        SDL_GetWindowPosition(sdl_mWindow, &sdl_mWindowed.x, &sdl_mWindowed.y);
        SDL_GetWindowSize(sdl_mWindow, &sdl_mWindowed.w, &sdl_mWindowed.h);
    }
    if (SDL_SetWindowFullscreen(sdl_mWindow, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        GLogging(LOG_ERR, "GUI! SDL(GFX) Cannot switch full screen: %s\n", SDL_GetError());
        return;
    }
    if (!full && sdl_mWindowed.w > 0) {
        // Back where it was, at its size: a window manager would see to it,
        // without one the window keeps the screen's size and place.
        SDL_SetWindowSize(sdl_mWindow, sdl_mWindowed.w, sdl_mWindowed.h);
        SDL_SetWindowPosition(sdl_mWindow, sdl_mWindowed.x, sdl_mWindowed.y);
    }
    if (sdl_mRenderer) {
        // The renderer lays the picture out again for the new output size.
        SDL_RenderSetLogicalSize(sdl_mRenderer, GFX_SCREEN_W, GFX_SCREEN_H);
        SDL_RenderSetIntegerScale(sdl_mRenderer, SDL_TRUE);
    }
    gui_mFullscreen = full ? 1 : 0;
    sdl_flags = full ? uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u;
    SDL_SetRelativeMouseMode(full ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(SDL_DISABLE);
    GLogging(LOG_MSG, "GUI! SDL(GFX): fullscreen: %s\n", full ? "Yes" : "No");
    sdl_Present();
}

int sdl_SaveScreenshot()
{
    char name[32];
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, sizeof name, "tarvel%04d.bmp", n);
        // Anything of that name, a dangling link too, is taken.
        struct stat st;
        if (lstat(name, &st) == 0)
            continue;
        if (!gfx_WriteScreenBMP(name))
            return 0;
        GLogging(LOG_MSG, "GUI! Screen written to %s\n", name);
#ifdef __EMSCRIPTEN__
        // The page hands the picture to the player as a download and takes
        // the file away again.
        EM_ASM({ if (Module.tarvelOfferShot) Module.tarvelOfferShot(UTF8ToString($0)); }, name);
#endif
        return 1;
    }
    GLogging(LOG_ERR, "GUI! No free screen shot name left.\n");
    return 0;
}

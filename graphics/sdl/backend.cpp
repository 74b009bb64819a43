// The real window: SDL2 shows the canvas's shown page. With input.cpp
// (the event pump, keys and mouse), the only files of the project that
// include SDL.
//
// Presenting: the shown page is converted (through the palette in palette
// mode) into a streaming ARGB8888 texture that the renderer scales to the
// window with nearest filtering, the aspect kept with bars. Presents are paced
// to the display's refresh by vsync, or by a timer at the refresh rate (60 per
// second when the display reports none) where vsync does not hold.
//
// The window's own keys, never seen by the program (caught by the input,
// acted on here): Alt+Enter and F11 toggle desktop fullscreen, F12 saves the
// picture as PROGRAM-NNN.png, F9 records the run as PROGRAM-NNN.script
// (recorder.cpp), F1 and F2 show the controls and the frame rate over the
// picture (overlay.cpp), drawn here at presenting. With --play the input
// comes from a script instead of the keyboard and the mouse.
//
// Waiting: a minimised window rests at the frame boundary until it comes back,
// running no frames. An X error the program can live with is logged once
// instead of ending it.
#include "graphics/shell/letterbox.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef CAST_X11
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graphics/canvas/backend.h"
#include "graphics/canvas/canvas.h"
#include "graphics/canvas/large_memory.h"
#include "graphics/canvas/random.h"
#include "graphics/plan/plan.h"
#include "graphics/sdl/window_state.h"
#include "graphics/shell/numbered_file.h"
#include "graphics/shell/overlay.h"
#include "graphics/shell/plan_view.h"
#include "graphics/shell/program_info.h"
#include "graphics/shell/recorder.h"
#include "graphics/shell/script_player.h"
#include "graphics/window.h"

namespace graphics::sdl {

Window win;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int fallback_refresh_hz = 60;  // the pace where the display reports no rate
// With vsync trusted, the timer still runs as a net at this fraction of the
// refresh period: vsync does the pacing, the net catches a driver that
// ignores it.
constexpr double vsync_net_fraction = 0.9;
constexpr int vsync_check_frames = 60;         // presents per check that vsync holds
constexpr double vsync_holds_fraction = 0.95;  // mean interval at least this many periods
constexpr int idle_wait_ms = 5;                // a pump with nothing presented waits this long
constexpr int key_wait_ms = 100;               // read_key wakes this often with no events

struct Pacing {
    Clock::duration period{};  // between two presents
    Clock::time_point next{};  // the earliest time of the next present
    bool vsync = false;        // the renderer was given vsync and it seems to hold
    // The check that vsync holds: presents and time since the block began.
    int block_frames = 0;
    Clock::time_point block_start{};
    Clock::duration refresh_period{};
};

// Frame statistics, printed on exit when CAST_WINDOW_STATS is set.
struct Stats {
    bool enabled = false;
    long frames = 0;
    Clock::time_point first{}, last{};
    Clock::duration upload{}, flip{}, worst{};
    double first_epoch = 0;  // seconds since the epoch at the first present
};

// What presenting keeps besides the window, and the run's seed, frames and
// script.
struct Run {
    // Made at the first upload, and used, only if the texture's rows are padded.
    std::vector<std::uint32_t> pixels;
    bool texture_shows_page = false;  // the texture holds the last presented page
    bool presented_since_pump = false;
    Pacing pacing;
    Stats stats;

    std::uint64_t seed = 0;  // the random seed of this run, recorded by F9
    long frames = 0;         // frame boundaries so far
    ScriptPlayer player;     // --play: the script's input, frame by frame
    long play_frames = 0;    // the script's frames; the program ends after them
};

Run run;

// --- pacing ---

Clock::duration period_of(int hz) {
    return std::chrono::duration_cast<Clock::duration>(Seconds(1.0 / hz));
}

// Waits for the present's turn: the timer's next tick. A frame late by less
// than a period is made up by the next one; later than that, the count starts
// afresh rather than presenting a burst.
void wait_turn() {
    Pacing& p = run.pacing;
    Clock::time_point now = Clock::now();
    if (now < p.next) {
        std::this_thread::sleep_until(p.next);
        now = p.next;
    }
    p.next = now - p.next > p.period ? now + p.period : p.next + p.period;
}

// Vsync may be granted and still not hold (a compositor or driver that
// ignores it): then presents come at the net's faster pace, and from then on
// the timer paces at the refresh rate itself.
void check_vsync_holds(Clock::time_point presented) {
    Pacing& p = run.pacing;
    if (!p.vsync) return;
    if (p.block_frames == 0) p.block_start = presented;
    if (++p.block_frames <= vsync_check_frames) return;
    const auto mean = (presented - p.block_start) / vsync_check_frames;
    p.block_frames = 0;
    if (Seconds(mean).count() < vsync_holds_fraction * Seconds(p.refresh_period).count()) {
        p.vsync = false;
        p.period = p.refresh_period;
    }
}

// --- presenting ---

bool minimised() {
    return (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

// Copies the texture (the picture, and the plan beside it while it shows)
// into the window, letterboxed, and shows it.
void show_texture() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    const placement::Box box = placement::letterbox(out_w, out_h, texture_width(), win.height);
    const SDL_Rect dst{box.x, box.y, box.w, box.h};
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);  // the bars
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &dst);
}

// The texture's pixels, locked for writing, and the bytes from a row to the
// next; nullptr when it cannot be locked. (A helper of its own: GCC 12 warns
// of a false -Wdangling-pointer where the lock's local is used in place.)
std::uint32_t* lock_texture(int& pitch) {
    void* pixels = nullptr;
    return SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) == 0
               ? static_cast<std::uint32_t*>(pixels)
               : nullptr;
}

// The shown page, what lies over it, and the plan beside it while it shows.
void upload_shown_page() {
    int pitch = 0;
    std::uint32_t* const target = lock_texture(pitch);
    if (target == nullptr) return;
    const int width = texture_width();
    const int plan_w = width - win.width;
    const auto draw = [&](std::uint32_t* pixels) {
        shown_to_argb(pixels, width);
        overlay::draw(pixels, win.width, win.height, width, Clock::now());
        if (plan_w > 0) plan_view::mark_probe(pixels, width, win.width, win.height);
        if (plan_w > 0) plan_view::draw(pixels, width, win.width, win.height);
    };
    const int row_bytes = width * 4;
    if (pitch == row_bytes) {
        draw(target);
    } else {  // padded rows: convert aside, then copy row by row
        run.pixels.resize(static_cast<std::size_t>(width) * win.height);
        draw(run.pixels.data());
        for (int y = 0; y < win.height; ++y) {
            std::memcpy(
                reinterpret_cast<std::uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * pitch,
                run.pixels.data() + static_cast<std::size_t>(y) * width,
                static_cast<std::size_t>(row_bytes));
        }
    }
    SDL_UnlockTexture(win.texture);
    run.texture_shows_page = true;
}

void count_frame(Clock::time_point started, Clock::time_point uploaded,
                 Clock::time_point flip_started, Clock::time_point flipped) {
    Stats& s = run.stats;
    if (!s.enabled) return;
    if (s.frames == 0) {
        s.first = flipped;
        s.first_epoch = Seconds(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    s.last = flipped;
    ++s.frames;
    s.upload += uploaded - started;
    s.flip += flipped - flip_started;
    s.worst = std::max(s.worst, (uploaded - started) + (flipped - flip_started));
}

void print_stats() {
    const Stats& s = run.stats;
    if (!s.enabled || s.frames < 2) return;
    const double seconds = Seconds(s.last - s.first).count();
    const double ms = 1000.0 / static_cast<double>(s.frames);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(win.renderer, &info);
    std::fprintf(stderr,
                 "window: %ld frames presented in %.2f s, %.1f per second (%s renderer, paced by "
                 "%s); per frame %.3f ms converting and uploading, %.3f ms presenting, %.3f ms at "
                 "most\n",
                 s.frames, seconds, static_cast<double>(s.frames - 1) / seconds,
                 info.name != nullptr ? info.name : "?", run.pacing.vsync ? "vsync" : "timer",
                 Seconds(s.upload).count() * ms, Seconds(s.flip).count() * ms,
                 Seconds(s.worst).count() * 1000.0);
    std::fprintf(stderr, "window: first frame presented at %.3f s since the epoch\n",
                 s.first_epoch);
}

// --- the X server ---

void find_x11_connection() {
    win.x11_connection = -1;
#ifdef CAST_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        win.x11_connection = ConnectionNumber(info.info.x11.display);
    }
#endif
}

#ifdef CAST_X11
// Xlib's default handler ends the process on any X error, even on one the
// program can live with (a request about a window the server no longer has).
// The first is logged; none ends the program.
int survive_x_error(Display* display, XErrorEvent* error) {
    static bool logged = false;
    if (logged) return 0;
    logged = true;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error, survived: %s (request %d, resource 0x%lx)\n", program_name(),
                 text, error->request_code, error->resourceid);
    return 0;
}

// The X server went away (it ended, or the connection broke): Xlib ends the
// process once this returns, so the recording is finished here first.
int lost_x_server(Display*) {
    std::fprintf(stderr, "%s: the connection to the X server is lost\n", program_name());
    recorder::finish();
    std::fflush(stdout);
    std::_Exit(1);
}
#endif

// --- closing ---

void destroy_window() {
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win.texture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    SDL_Quit();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s (%s); to run it without a display, use castrun %s\n",
                 program_name(), what, SDL_GetError(), program_name());
    if (SDL_WasInit(0) != 0) SDL_Quit();
    std::exit(1);
}

// --- the window's own keys ---

// --- the renderer ---

// True when the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe, softpipe
// or swrast, as on a virtual X server): there, SDL's own software renderer
// copies the picture straight to the X server and costs a tenth as much.
bool gl_on_the_cpu() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(win.renderer, &info) != 0 || info.name == nullptr) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned int gl_renderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(get_string(gl_renderer));
    if (name == nullptr) return false;  // no current context: keep what SDL chose
    const std::string renderer = name;
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (renderer.find(cpu) != std::string::npos) return true;
    }
    return false;
}

int software_renderer_index() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr &&
            std::strcmp(info.name, "software") == 0) {
            return i;
        }
    }
    return -1;
}

// True when the machine has no GPU to render on (no DRM render node): there
// OpenGL can only run on the CPU, and loading it just to find that out costs
// more than the rest of start-up.
bool no_gpu() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
    }
    return true;
}

// The window surface straight to the X server, not through OpenGL again.
SDL_Renderer* software_renderer(int software) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(win.window, software, 0);
}

// SDL's choice with vsync, unless that is OpenGL on the CPU and the user left
// the choice to us (SDL_RENDER_DRIVER unset). Without a GPU the software
// renderer is taken at once, without probing OpenGL.
void create_renderer() {
    const bool ours = SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr;
    if (ours && no_gpu()) {
        const int software = software_renderer_index();
        if (software >= 0 && (win.renderer = software_renderer(software)) != nullptr) return;
    }
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (win.renderer == nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.renderer == nullptr) fail("cannot draw into the window");
    if (!ours || !gl_on_the_cpu()) return;
    const int software = software_renderer_index();
    if (software < 0) return;
    SDL_DestroyRenderer(win.renderer);
    win.renderer = software_renderer(software);
    if (win.renderer == nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.renderer == nullptr) fail("cannot draw into the window");
}

// Holds the window to the largest size its picture can be presented in, and
// SDL's memory to the largest surface such a window needs: a window made
// larger than that (resized by another program, or by a window manager that
// ignores the maximum) is taken back to it, not drawn into a surface whose
// size has overflowed.
void limit_window_size() {
    SDL_RendererInfo info{};  // where SDL cannot say, zeroes: no limit of its own
    SDL_GetRendererInfo(win.renderer, &info);
    win.largest = placement::largest_window(info.max_texture_width, info.max_texture_height);
    // A megabyte over, for a surface's padded rows.
    large_memory::set_largest(
        static_cast<std::size_t>(placement::largest_surface_bytes(win.largest)) +
        large_memory::least_size);
    SDL_SetWindowMaximumSize(win.window, win.largest.w, win.largest.h);
}

// After an expose or a resize: the last picture again, without pacing.
void repaint_if_needed() {
    if (!win.needs_repaint) return;
    win.needs_repaint = false;
    if (minimised()) return;
    if (!run.texture_shows_page) upload_shown_page();
    show_texture();
    SDL_RenderPresent(win.renderer);
}

// The run's random seed: CAST_SEED when set (as castrun --seed headless),
// else one from the clock. Fixed either way, so that F9's recording names the
// seed that castrun needs to replay it.
void choose_seed() {
    run.seed =
        run_seed(std::getenv("CAST_SEED"),
                 static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) % 1000000000);
    fix_random_seed(run.seed);
}

// A frame boundary's input: the script's when one plays (the program ends
// after its last frame, as castrun's run does), else the events', noted for
// a recording.
void take_frame_input() {
    ++run.frames;
    const Clock::time_point now = Clock::now();
    overlay::count_frame(now);
    // What lies over the picture changed: show it again, from the page.
    if (overlay::changed(now)) {
        run.texture_shows_page = false;
        win.needs_repaint = true;
    }
    if (run.player.script == nullptr) {
        if (const char* note = recorder::end_of_events(input)) overlay::note(note);
        overlay::show_recording(recorder::recording());
        return;
    }
    if (run.frames > run.play_frames) end_program();
    run.player.apply(run.frames);
}

// A minimised window shows nothing, so the program waits here, at its frame
// boundary, for the window to come back: no frames run, no time passes for
// it, and it resumes where it was. With CAST_WINDOW_STATS set it says when it
// rests and when it resumes, with the frames run so far.
void rest_while_minimised() {
    if (!minimised()) return;
    if (run.stats.enabled) std::fprintf(stderr, "window: minimised after %ld frames\n", run.frames);
    while (minimised()) {
        wait_for_events(wait_for_ever);
        drain_events();
    }
    if (run.stats.enabled) std::fprintf(stderr, "window: restored after %ld frames\n", run.frames);
    win.needs_repaint = true;
    run.pacing.next = Clock::now();  // the pace starts afresh, without a burst
}

void present_if_dirty() {
    if (!canvas.shown_dirty) return;
    canvas.shown_dirty = false;
    backend::present();
}

#ifdef CAST_X11
// SDL opens the X input method, which reads the locale's whole compose table
// (thousands of lines: two thirds of the CPU time before the first frame).
// The programs take single keys, so unless the user has a compose file of
// their own, this process reads none: dead keys and the Compose key then type
// nothing here, and every other key types as before.
void skip_system_compose_table() {
    if (std::getenv("XCOMPOSEFILE") != nullptr) return;
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(home) / ".XCompose", error)) return;
    }
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}
#endif

}  // namespace

const char* program_name() {
    return program_invocation_short_name;
}

void start_pacing() {
    Pacing& p = run.pacing;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(win.window);
    const int hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    SDL_RendererInfo info{};
    const bool vsync_given =
        SDL_GetRendererInfo(win.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    p.vsync = hz > 0 && vsync_given;
    p.refresh_period = period_of(hz > 0 ? hz : fallback_refresh_hz);
    p.period =
        p.vsync ? std::chrono::duration_cast<Clock::duration>(p.refresh_period * vsync_net_fraction)
                : p.refresh_period;
    p.next = Clock::now();
    p.block_frames = 0;
}

// The user closed the window: the program ends here, cleanly, with status 0.
[[noreturn]] void end_program() {
    recorder::finish();
    print_stats();
    destroy_window();
    std::fflush(stdout);
    std::exit(0);
}

void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    win.needs_repaint = true;
}

// Saves the shown page, the picture the window shows at the client's size,
// under the next free name PROGRAM-NNN.png in the current directory.
void save_screenshot() {
    FileName name{};
    std::string error;
    if (graphics::save_screenshot(program_name(), name, error)) {
        std::printf("saved %s\n", name.data());
        overlay::note((std::string("saved ") + name.data()).c_str());
    } else {
        std::printf("could not save the picture: %s\n", error.c_str());
        overlay::note("could not save the picture: see the terminal");
    }
    std::fflush(stdout);
}

void toggle_overlay(bool controls) {
    overlay::toggle(controls);
}

void toggle_recording() {
    if (play_script() != nullptr) {
        std::printf("no recording while a script plays\n");
        std::fflush(stdout);
        return;
    }
    if (const char* note = recorder::toggle(program_name(), run.seed, program_operand())) {
        overlay::note(note);
    }
}

void window_resized(int width, int height) {
    const Size held = placement::presentable(width, height, win.largest);
    if (held.w != width || held.h != height) SDL_SetWindowSize(win.window, held.w, held.h);
    win.needs_repaint = true;
}

// The texture the shown page is converted into: scaled with nearest
// filtering, and copied without blending (an ARGB texture blends by default,
// which costs a software renderer more than the rest of presenting).
void make_texture() {
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, texture_width(), win.height);
    if (win.texture == nullptr) fail("cannot make the window's picture");
    SDL_SetTextureScaleMode(win.texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
}

int texture_width() {
    return win.width + plan_view::width(win.height);
}

void picture_changed() {
    run.texture_shows_page = false;
    win.needs_repaint = true;
}

void renderer_reset(bool device) {
    if (device) make_texture();
    run.texture_shows_page = false;
    win.needs_repaint = true;
}

namespace {

// Acts on what an event asked of the window.
void obey(const WindowCommand& c) {
    switch (c.what) {
        case Command::none:
            break;
        case Command::repaint:
            picture_changed();
            break;
        case Command::screenshot:
            save_screenshot();
            break;
        case Command::record:
            toggle_recording();
            break;
        case Command::plan:
            toggle_plan();
            break;
        case Command::controls:
        case Command::stats:
            toggle_overlay(c.what == Command::controls);
            break;
        case Command::fullscreen:
            toggle_fullscreen();
            break;
        case Command::close:
            end_program();
        case Command::resized:
            window_resized(c.width, c.height);
            break;
        case Command::display_changed:
            start_pacing();
            break;
        case Command::targets_reset:
        case Command::device_reset:
            renderer_reset(c.what == Command::device_reset);
            break;
    }
}

}  // namespace

void drain_events() {
    if (hangup_came()) end_program();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) obey(read_event(e));
    obey(step_pointer());  // the right stick's step, once a frame, after the frame's events
}

}  // namespace graphics::sdl

namespace graphics::backend {

using namespace graphics::sdl;

void open(const char* title, int width, int height) {
    plan::opened();  // the trace is the last run's until this one traces
    // SDL's memory, set before its first call: its large blocks (above all
    // the texture the picture is uploaded to, 1.2 to 1.9 MB) are then not
    // faulted in 4 KB at a time by the first frame. A block SDL took before
    // is the C library's, and large_memory gives it back there.
    static const int sdl_memory =
        SDL_SetMemoryFunctions(large_memory::allocate, large_memory::allocate_zeroed,
                               large_memory::reallocate, large_memory::release);
    (void)sdl_memory;
    // Without a Wayland display, probing for one only prints libwayland's
    // complaint beside ours: try X11 and the console alone.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    }
#ifdef CAST_X11
    // Before SDL starts: SDL's own handler passes errors on to this one.
    XSetErrorHandler(survive_x_error);
    skip_system_compose_table();
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("no display to open a window on");
    // Game controllers, where the system has them: without, the keyboard and
    // the mouse alone, as before.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // SDL falls back to drivers that show nothing (offscreen, dummy) where
    // there is no display: the program would run unseen and unstoppable.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("only the %s video driver is available", driver);
        fail("no display to open a window on");
    }
    win = Window{};
    run = Run{};
    reset_input();
    win.width = width;
    win.height = height;
    run.stats.enabled = std::getenv("CAST_WINDOW_STATS") != nullptr;
    choose_seed();
    overlay::start(Clock::now());
    run.player.script = play_script();
    run.play_frames = run.player.script != nullptr ? run.player.script->frames() : 0;
    std::string no_history;
    recorder::start_history(no_history);  // without it F9 says it cannot record
    win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (win.window == nullptr) fail("cannot open a window");
    create_renderer();  // may make the window anew, on the same connection
    limit_window_size();
    find_x11_connection();
#ifdef CAST_X11
    XSetIOErrorHandler(lost_x_server);  // after SDL's start, which sets its own
#endif
    catch_hangup();
    make_texture();
    start_pacing();
    // The window is shown: black, until the first page is presented.
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderPresent(win.renderer);
    drain_events();
}

void close() {
    recorder::finish();
    print_stats();
    destroy_window();
}

void present() {
    run.presented_since_pump = true;
    if (minimised()) {  // nothing to show, but the loop keeps its pace
        run.pacing.block_frames = 0;
        wait_turn();
        return;
    }
    const Clock::time_point started = Clock::now();
    upload_shown_page();
    show_texture();
    const Clock::time_point uploaded = Clock::now();
    wait_turn();
    const Clock::time_point flip_started = Clock::now();
    SDL_RenderPresent(win.renderer);
    const Clock::time_point flipped = Clock::now();
    check_vsync_holds(flipped);
    count_frame(started, uploaded, flip_started, flipped);
}

void pump() {
    present_if_dirty();  // drawing on the shown page reaches the window here
    // A loop that only polls keys waits here for an event, briefly, instead
    // of spinning a core.
    if (!run.presented_since_pump) wait_for_events(idle_wait_ms);
    run.presented_since_pump = false;
    start_key_frame();
    drain_events();
    rest_while_minimised();
    take_frame_input();
    repaint_if_needed();
}

void wait_for_key() {
    present_if_dirty();  // the picture drawn before the wait is shown during it
    wait_for_events(key_wait_ms);
    drain_events();
    repaint_if_needed();
}

}  // namespace graphics::backend

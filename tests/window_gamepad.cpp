// A program in a real window played with a game controller that lives in
// this process: SDL's virtual joystick, plugged in, pressed, pushed and
// unplugged at fixed frames, with a few keys of the keyboard on top.
// tests/window_gamepad.sh runs it and holds the window's picture (F12)
// and its F9 recording against castrun's pictures of the same held keys.
//
// window_gamepad blockcast | polycast | voxelmouse | pointer
//
// Each step acts just before the frame of its number reads its input, so
// the program sees it in exactly that frame.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "blockcast/blockcast.h"
#include "graphics/canvas/canvas.h"
#include "graphics/window.h"
#include "polycast/polycast.h"
#include "voxelmouse/voxelmouse.h"

namespace {

int device = -1;  // the virtual joystick's device index, -1 when unplugged

void plug_in() {
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test controller";
    device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0)
        std::fprintf(stderr, "window_gamepad: no virtual joystick: %s\n", SDL_GetError());
}

void unplug() {
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    device = -1;
}

// The virtual joystick's state; SDL turns it into controller events when
// the window next reads its events.
SDL_Joystick* joystick() {
    if (device < 0) return nullptr;
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
}
void button(SDL_GameControllerButton b, bool down) {
    if (SDL_Joystick* j = joystick(); j != nullptr) {
        SDL_JoystickSetVirtualButton(j, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
}
void axis(SDL_GameControllerAxis a, int value) {
    if (SDL_Joystick* j = joystick(); j != nullptr) {
        SDL_JoystickSetVirtualAxis(j, a, static_cast<Sint16>(value));
    }
}

// A key of the keyboard, as the window would receive it (a key that types
// no character: its keycode is its scancode's).
void key(SDL_Scancode scancode, bool down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(scancode);
    SDL_PushEvent(&e);
}

// What the test does to the controller or the keyboard at one frame.
enum class Act { plug_in, unplug, press, release, push, key_down, key_up, tap };
struct Step {
    long frame;
    Act act;
    int what = 0;   // the button, the axis or the key's scancode
    int value = 0;  // the axis's position
};

void act(const Step& s) {
    switch (s.act) {
        case Act::plug_in:
            plug_in();
            break;
        case Act::unplug:
            unplug();
            break;
        case Act::press:
        case Act::release:
            button(static_cast<SDL_GameControllerButton>(s.what), s.act == Act::press);
            break;
        case Act::push:
            axis(static_cast<SDL_GameControllerAxis>(s.what), s.value);
            break;
        case Act::key_down:
        case Act::key_up:
            key(static_cast<SDL_Scancode>(s.what), s.act == Act::key_down);
            break;
        case Act::tap:
            key(static_cast<SDL_Scancode>(s.what), true);
            key(static_cast<SDL_Scancode>(s.what), false);
            break;
    }
}

// Every run starts so: the controller plugged in, recording (F9) on.
constexpr Step start[] = {{1, Act::plug_in}, {1, Act::tap, SDL_SCANCODE_F9}};

// blockcast: castrun's "2 / 17 Up / 5 X / 5 Left / 10 Up / 5 / 5 Z" and
// nothing after, the picture taken at frame 56 (castrun --frames 55).
constexpr Step blockcast_steps[] = {
    {3, Act::press, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {20, Act::release, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {20, Act::press, SDL_CONTROLLER_BUTTON_A},  // A takes the first key after the arrows: X
    {25, Act::release, SDL_CONTROLLER_BUTTON_A},
    {25, Act::push, SDL_CONTROLLER_AXIS_LEFTX, -32768},  // the left stick is the arrows
    {30, Act::push, SDL_CONTROLLER_AXIS_LEFTX, 0},
    {30, Act::press, SDL_CONTROLLER_BUTTON_DPAD_UP},  // Up on the d-pad and the keyboard together
    {30, Act::key_down, SDL_SCANCODE_UP},
    {35, Act::unplug},  // unplugged: the keyboard still holds Up
    {40, Act::key_up, SDL_SCANCODE_UP},
    {43, Act::plug_in},                         // plugged in again while the program runs
    {45, Act::press, SDL_CONTROLLER_BUTTON_Y},  // Y is Z
    {50, Act::unplug},                          // unplugged while Y is held: Z is let go
    {56, Act::tap, SDL_SCANCODE_F12},
};

// voxelmouse: the right stick moves the pointer from the middle, 12 pixels a
// frame at full deflection; within the dead zone it rests; A holds the left
// button; Back types Esc, which ends it. The picture is taken at frame 28.
constexpr Step voxelmouse_steps[] = {
    {3, Act::push, SDL_CONTROLLER_AXIS_RIGHTX, 32767},
    {8, Act::push, SDL_CONTROLLER_AXIS_RIGHTX, 0},
    {8, Act::push, SDL_CONTROLLER_AXIS_RIGHTY, -32767},
    {11, Act::push, SDL_CONTROLLER_AXIS_RIGHTY, 0},
    {11, Act::push, SDL_CONTROLLER_AXIS_RIGHTX, 4000},  // 0.12: inside the dead zone
    {14, Act::push, SDL_CONTROLLER_AXIS_RIGHTX, 0},
    {14, Act::press, SDL_CONTROLLER_BUTTON_A},
    {20, Act::release, SDL_CONTROLLER_BUTTON_A},
    {28, Act::tap, SDL_SCANCODE_F12},
    {30, Act::press, SDL_CONTROLLER_BUTTON_BACK},
};

// polycast: its buttons type its keys, once a press: A types a, X types w,
// the left trigger pressed past half way types r; Start shows the controls
// and types nothing; Back types Esc, which ends it at frame 16. The picture
// is taken at frame 14.
constexpr Step polycast_steps[] = {
    {3, Act::press, SDL_CONTROLLER_BUTTON_A},
    {5, Act::release, SDL_CONTROLLER_BUTTON_A},
    {6, Act::press, SDL_CONTROLLER_BUTTON_X},
    {7, Act::release, SDL_CONTROLLER_BUTTON_X},
    {8, Act::push, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767},
    {9, Act::push, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
    {10, Act::press, SDL_CONTROLLER_BUTTON_START},
    {11, Act::release, SDL_CONTROLLER_BUTTON_START},
    {14, Act::tap, SDL_SCANCODE_F12},
    {16, Act::press, SDL_CONTROLLER_BUTTON_BACK},
};

template <typename State>
int play(const graphics::ProgramInfo& info, void (*start_up)(State&), bool (*frame)(State&),
         std::span<const Step> steps, long last_frame) {
    char name[] = "window_gamepad";
    char* argv[] = {name, nullptr};
    const char* operand = nullptr;
    graphics::take_arguments(1, argv, info, operand);  // the table the buttons come from
    auto state = std::make_unique<State>();
    // The X server's pointer is not this test's (SDL reports it at the
    // window's opening where it lies over the window): the only mouse
    // events are the controller's.
    SDL_SetEventFilter([](void*, SDL_Event* e) { return e->type == SDL_MOUSEMOTION ? 0 : 1; },
                       nullptr);
    start_up(*state);
    for (long n = 1; n <= last_frame; ++n) {
        for (const std::span<const Step> table : {std::span<const Step>(start), steps}) {
            for (const Step& s : table) {
                if (s.frame == n) act(s);
            }
        }
        if (!frame(*state)) {
            std::printf("ended at frame %ld\n", n);
            break;
        }
    }
    graphics::close_window();
    return 0;
}

// pointer: the right stick held at one deflection for a number of frames,
// case after case, in voxelmouse (800 x 600, the pointer from the middle).
// Prints each case's deflection, frames, and the pointer's pixel before and
// after: tests/window_gamepad.sh holds the distance against deflection x 12
// pixels x frames. Each case's way stays inside the window.
struct PointerCase {
    int x, y;  // the axes, -32767..32767
    int frames;
};
constexpr PointerCase pointer_cases[] = {
    {5243, 0, 60},     {-5243, 0, 60},  {0, 5243, 60},      {0, -5243, 60},   // 0.16, each way
    {29490, 0, 20},    {-29490, 0, 20}, {0, 29490, 20},     {0, -29490, 20},  // 0.9, each way
    {1638, 29490, 20}, {0, -29490, 20}, {-1638, 29490, 20},  // 0.05 across, 0.9 down
};

int pointer() {
    char name[] = "window_gamepad";
    char* argv[] = {name, nullptr};
    const char* operand = nullptr;
    graphics::take_arguments(1, argv, voxelmouse::info, operand);
    auto state = std::make_unique<voxelmouse::State>();
    SDL_SetEventFilter([](void*, SDL_Event* e) { return e->type == SDL_MOUSEMOTION ? 0 : 1; },
                       nullptr);
    voxelmouse::start_up(*state);
    plug_in();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (!voxelmouse::frame(*state)) return false;
        }
        return true;
    };
    if (!frames(2)) return 1;
    for (const PointerCase& c : pointer_cases) {
        // Before the first movement the pointer lies in the middle.
        const int x0 = graphics::input.mouse_seen ? graphics::input.mouse_x : 400;
        const int y0 = graphics::input.mouse_seen ? graphics::input.mouse_y : 300;
        axis(SDL_CONTROLLER_AXIS_RIGHTX, c.x);
        axis(SDL_CONTROLLER_AXIS_RIGHTY, c.y);
        if (!frames(c.frames)) return 1;
        axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
        axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
        if (!frames(2)) return 1;
        std::printf("case %d %d %d from %d %d to %d %d\n", c.x, c.y, c.frames, x0, y0,
                    graphics::input.mouse_x, graphics::input.mouse_y);
    }
    graphics::close_window();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The test's window may not have the focus: the controller counts anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (argc == 2 && std::strcmp(argv[1], "blockcast") == 0) {
        return play(blockcast::info, blockcast::start_up, blockcast::frame, blockcast_steps, 58);
    }
    if (argc == 2 && std::strcmp(argv[1], "polycast") == 0) {
        return play(polycast::info, polycast::start_up, polycast::frame, polycast_steps, 30);
    }
    if (argc == 2 && std::strcmp(argv[1], "voxelmouse") == 0) {
        return play(voxelmouse::info, voxelmouse::start_up, voxelmouse::frame, voxelmouse_steps,
                    40);
    }
    if (argc == 2 && std::strcmp(argv[1], "pointer") == 0) return pointer();
    std::fprintf(stderr, "usage: window_gamepad blockcast | polycast | voxelmouse | pointer\n");
    return 2;
}

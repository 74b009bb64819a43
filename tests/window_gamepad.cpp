// A program in a real window played with a game controller that lives in
// this process: SDL's virtual joystick, plugged in, pressed, pushed and
// unplugged at fixed frames, with a few keys of the keyboard on top.
// tests/window_gamepad.sh runs it and holds the window's picture (F12)
// and its F9 recording against castrun's pictures of the same held keys.
//
// window_gamepad blockcast | polycast | voxelmouse
//
// Each step acts just before the frame of its number reads its input, so
// the program sees it in exactly that frame.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "blockcast/blockcast.h"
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

// A key of the keyboard, as the window would receive it.
void key(SDL_Scancode scancode, SDL_Keycode sym, bool down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}
void tap(SDL_Scancode scancode, SDL_Keycode sym) {
    key(scancode, sym, true);
    key(scancode, sym, false);
}

// blockcast: castrun's "2 / 17 Up / 5 X / 5 Left / 10 Up / 5 / 5 Z" and
// nothing after, the picture taken at frame 56 (castrun --frames 55).
void blockcast_step(long frame) {
    switch (frame) {
        case 1:
            plug_in();
            tap(SDL_SCANCODE_F9, SDLK_F9);  // record
            break;
        case 3:
            button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
            break;
        case 20:  // A takes the first key after the arrows: X
            button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
            button(SDL_CONTROLLER_BUTTON_A, true);
            break;
        case 25:  // the left stick is the arrows
            button(SDL_CONTROLLER_BUTTON_A, false);
            axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
            break;
        case 30:  // Up on the d-pad and on the keyboard together
            axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
            button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
            key(SDL_SCANCODE_UP, SDLK_UP, true);
            break;
        case 35:  // unplugged: the keyboard still holds Up
            unplug();
            break;
        case 40:
            key(SDL_SCANCODE_UP, SDLK_UP, false);
            break;
        case 43:  // plugged in again while the program runs
            plug_in();
            break;
        case 45:  // Y is Z
            button(SDL_CONTROLLER_BUTTON_Y, true);
            break;
        case 50:  // unplugged while Y is held: Z is let go
            unplug();
            break;
        case 56:
            tap(SDL_SCANCODE_F12, SDLK_F12);
            break;
        default:
            break;
    }
}

// voxelmouse: the right stick moves the pointer from the middle, 12 pixels a
// frame at full deflection; within the dead zone it rests; A holds the left
// button; Back types Esc, which ends it. The picture is taken at frame 28.
void voxelmouse_step(long frame) {
    switch (frame) {
        case 1:
            plug_in();
            tap(SDL_SCANCODE_F9, SDLK_F9);
            break;
        case 3:
            axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
            break;
        case 8:
            axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
            axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
            break;
        case 11:
            axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
            axis(SDL_CONTROLLER_AXIS_RIGHTX, 4000);  // 0.12: inside the dead zone
            break;
        case 14:
            axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
            button(SDL_CONTROLLER_BUTTON_A, true);
            break;
        case 20:
            button(SDL_CONTROLLER_BUTTON_A, false);
            break;
        case 28:
            tap(SDL_SCANCODE_F12, SDLK_F12);
            break;
        case 30:
            button(SDL_CONTROLLER_BUTTON_BACK, true);
            break;
        default:
            break;
    }
}

// polycast: its buttons type its keys, once a press: A types a, X types w,
// the left trigger pressed past half way types r; Start shows the controls
// and types nothing; Back types Esc, which ends it at frame 16. The picture
// is taken at frame 14.
void polycast_step(long frame) {
    switch (frame) {
        case 1:
            plug_in();
            tap(SDL_SCANCODE_F9, SDLK_F9);
            break;
        case 3:
            button(SDL_CONTROLLER_BUTTON_A, true);
            break;
        case 5:
            button(SDL_CONTROLLER_BUTTON_A, false);
            break;
        case 6:
            button(SDL_CONTROLLER_BUTTON_X, true);
            break;
        case 7:
            button(SDL_CONTROLLER_BUTTON_X, false);
            break;
        case 8:
            axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
            break;
        case 9:
            axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
            break;
        case 10:
            button(SDL_CONTROLLER_BUTTON_START, true);
            break;
        case 11:
            button(SDL_CONTROLLER_BUTTON_START, false);
            break;
        case 14:
            tap(SDL_SCANCODE_F12, SDLK_F12);
            break;
        case 16:
            button(SDL_CONTROLLER_BUTTON_BACK, true);
            break;
        default:
            break;
    }
}

template <typename State>
int play(const graphics::ProgramInfo& info, void (*start_up)(State&), bool (*frame)(State&),
         void (*step)(long), long last_frame) {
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
        step(n);
        if (!frame(*state)) {
            std::printf("ended at frame %ld\n", n);
            break;
        }
    }
    graphics::close_window();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The test's window may not have the focus: the controller counts anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (argc == 2 && std::strcmp(argv[1], "blockcast") == 0) {
        return play(blockcast::info, blockcast::start_up, blockcast::frame, blockcast_step, 58);
    }
    if (argc == 2 && std::strcmp(argv[1], "polycast") == 0) {
        return play(polycast::info, polycast::start_up, polycast::frame, polycast_step, 30);
    }
    if (argc == 2 && std::strcmp(argv[1], "voxelmouse") == 0) {
        return play(voxelmouse::info, voxelmouse::start_up, voxelmouse::frame, voxelmouse_step, 40);
    }
    std::fprintf(stderr, "usage: window_gamepad blockcast | polycast | voxelmouse\n");
    return 2;
}

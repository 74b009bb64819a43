// The one rule for a quick tap, as the real window's keys and controllers and
// the page's keys and touch controls use it: a key pressed and let go between
// two frame boundaries is held for that one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/shell/taps.h"

namespace {

// One key as a backend keeps it: held or not, its presses and releases going
// through the tap rule, and let go at a frame boundary when its release waited.
struct Key {
    graphics::Taps<1> taps;
    bool held = false;

    void down() {
        if (taps.cancel_release(0)) return;  // pressed again within the frame: still held
        if (held) return;
        held = true;
        taps.pressed(0);
    }
    void up() {
        if (held && taps.released(0)) held = false;
    }
    void boundary() {
        taps.next_frame([this](std::size_t) { held = false; });
    }
};

struct TapCase {
    const char* name;
    // What comes between two frame boundaries, one string a frame: 'd' a
    // press, 'u' a release, in order. The program polls after each boundary.
    std::vector<std::string> frames;
    std::string held;  // what the program reads at each frame: '1' held, '0' not
};

const TapCase tap_cases[] = {
    {"a tap within one frame is held for that frame", {"du", ""}, "10"},
    {"a press held over frames is let go at its release", {"d", "", "u"}, "110"},
    {"a release in the next frame acts at once", {"d", "u"}, "10"},
    {"two taps within one frame are one frame held", {"dudu", ""}, "10"},
    {"a tap pressed again within the frame stays held", {"dud", "", "u"}, "110"},
    {"a tap, then a press in the next frame, is held on", {"du", "d", "", "u"}, "1110"},
    {"a release with no press is nothing", {"u", "du", ""}, "010"},
};

TEST(Taps, EachCaseHoldsTheFramesItShould) {
    for (const TapCase& c : tap_cases) {
        Key key;
        std::string read;
        for (const std::string& events : c.frames) {
            key.boundary();
            for (char e : events) {
                if (e == 'd') key.down();
                if (e == 'u') key.up();
            }
            // The events came while the program slept at its boundary: it
            // reads them in the frame that follows.
            read += key.held ? '1' : '0';
        }
        EXPECT_EQ(read, c.held) << c.name;
    }
}

// Keys apart: a waiting release lets go of its own key only, and keys are let
// go in the order of their index.
TEST(Taps, ReleasesWaitForTheirOwnKeyAlone) {
    graphics::Taps<4> taps;
    taps.pressed(1);
    taps.pressed(3);
    taps.pressed(2);
    EXPECT_FALSE(taps.released(3));
    EXPECT_FALSE(taps.released(1));
    std::vector<std::size_t> let_go;
    taps.next_frame([&](std::size_t i) { let_go.push_back(i); });
    EXPECT_EQ(let_go, (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(taps.released(2));  // pressed in the last frame: let go at once now
    let_go.clear();
    taps.next_frame([&](std::size_t i) { let_go.push_back(i); });
    EXPECT_TRUE(let_go.empty());
}

}  // namespace

// The one rule for a quick tap, shared by the real window's keys and game
// controllers and by the page's keys and touch controls: a key or button
// pressed and let go between two frame boundaries still counts as held for
// one frame. Its release waits for the next boundary, so a tap is never lost
// to a loop that polls once a frame. No allocation; N keys or buttons by index.
#pragma once

#include <array>
#include <cstddef>

namespace graphics {

template <std::size_t N>
class Taps {
  public:
    // i went down: it counts as held at least until the next frame boundary.
    void pressed(std::size_t i) {
        pressed_this_frame_[i] = true;
        waiting_[i] = false;
    }
    // i went down again while its release waited: the release is off (i
    // stays held as it was). False when no release waited.
    bool cancel_release(std::size_t i) {
        const bool was = waiting_[i];
        waiting_[i] = false;
        return was;
    }
    // i went up: true when it is let go now; false when it went down in this
    // frame, its release then waiting for the next boundary.
    [[nodiscard]] bool released(std::size_t i) {
        if (!pressed_this_frame_[i]) return true;
        waiting_[i] = true;
        return false;
    }
    // i was let go by other means (focus lost, a controller unplugged):
    // nothing waits for it.
    void forget(std::size_t i) { waiting_[i] = false; }
    void clear() {
        pressed_this_frame_.fill(false);
        waiting_.fill(false);
    }
    // A frame boundary: let_go(i) for each release that waited, in order of
    // i; then a new frame begins.
    template <class LetGo>
    void next_frame(LetGo&& let_go) {
        for (std::size_t i = 0; i < N; ++i) {
            if (!waiting_[i]) continue;
            waiting_[i] = false;
            let_go(i);
        }
        pressed_this_frame_.fill(false);
    }

  private:
    std::array<bool, N> pressed_this_frame_{};
    std::array<bool, N> waiting_{};
};

}  // namespace graphics

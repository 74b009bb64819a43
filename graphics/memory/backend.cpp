// Plain as a null video driver: pages in memory, a script cursor, no waiting.
#include "graphics/memory/backend.h"

#include "graphics/canvas/backend.h"
#include "graphics/canvas/canvas.h"
#include "graphics/plan/plan.h"
#include "graphics/shell/script_player.h"

namespace graphics {

namespace {

struct Run {
    const Script* script = nullptr;
    ScriptPlayer player;
    long frame_limit = -1;
    long pumps = 0;
    bool closed = false;
    std::vector<std::chrono::steady_clock::time_point>* times = nullptr;
};

Run run;
Script no_script;

}  // namespace

namespace memory {

void start_run(const Script& script, long frame_limit) {
    run = Run{};
    run.script = &script;
    run.player.script = &script;
    run.frame_limit = frame_limit;
    input = Input{};
}

long pump_count() {
    return run.pumps;
}
bool window_closed() {
    return run.closed;
}

void record_pump_times(std::vector<std::chrono::steady_clock::time_point>* times) {
    run.times = times;
}

void hold_key(int code, bool held) {
    if (code >= 0 && code < 256) input.held[static_cast<std::size_t>(code)] = held;
}
void release_all_keys() {
    input.held.fill(false);
}
void type_bytes(const std::vector<unsigned char>& bytes) {
    for (unsigned char byte : bytes) input.push_key(byte);
}
void move_mouse(int x, int y, int buttons) {
    input.mouse_event(x, y, buttons);
}

}  // namespace memory

namespace backend {

void open(const char*, int, int) {
    plan::opened();  // the trace is the last run's until this one traces
    run.closed = false;
    if (run.script == nullptr) run.script = run.player.script = &no_script;
}

void close() {
    run.closed = true;
}

// castrun keeps the plan of each page shown (when asked), while the
// program and its trace are still there.
void present() {
    plan::presented();
}

void pump() {
    ++run.pumps;
    if (run.times != nullptr && run.times->size() < run.times->capacity()) {
        run.times->push_back(std::chrono::steady_clock::now());
    }
    // pumps > limit, not pumps == limit + 1: a limit of LONG_MAX must not overflow.
    if (run.frame_limit >= 0 && run.pumps > run.frame_limit) throw memory::RunEnded{};
    if (run.script != nullptr && !run.script->lines.empty()) run.player.apply(run.pumps);
}

void wait_for_key() {
    throw memory::RunEnded{};
}

}  // namespace backend

}  // namespace graphics

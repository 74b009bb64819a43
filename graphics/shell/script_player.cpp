#include "graphics/shell/script_player.h"

#include "graphics/canvas/canvas.h"

namespace graphics {

void ScriptPlayer::apply(long k) {
    const Script& s = *script;
    // k - line_first rather than line_first + count: no sum of counts can
    // overflow, whatever the counts of a script built by hand.
    while (line < s.lines.size() && k - line_first >= s.lines[line].count) {
        line_first += s.lines[line].count;
        ++line;
    }
    input.held.fill(false);
    if (line >= s.lines.size()) return;  // past the end: nothing held
    const ScriptLine& now = s.lines[line];
    for (int code : now.held) input.held[static_cast<std::size_t>(code)] = true;
    if (k != line_first) return;
    if (now.moves_mouse) input.mouse_event(now.mouse_x, now.mouse_y, now.mouse_buttons);
    for (unsigned char byte : now.typed) input.push_key(byte);
}

}  // namespace graphics

/*
 * Turns a text list of walls into a map file for a binary space partition and checks map files.
 * parse_wall_list reads start and wall lines into a WallList, collecting line-tagged errors as it
 * goes. build then picks one partition wall per subtree and cuts every wall that crosses it into
 * two pieces. write_map prints the nodes and pieces as values, each followed by its label.
 * check_map reads such text back in the same order and checks the counts, indices, tree shape and
 * side rule. build_map_text chains all four and gives back no map text when the check of its own
 * output fails.
 */
#include "bspbuild.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>

#include "io/checked_io.h"

namespace bspbuild {

namespace {

using bspcast::map_file::max_walls;
using bspcast::map_file::ValueReader;
using common::quoted;

// Points closer to a line than this (map units) count as on it: the ends of
// a cut piece and the shared corners of walls that meet.
constexpr double on_line = 1e-6;

// A split costs this many nodes of imbalance when choosing a partition.
constexpr int split_cost = 4;

// Only spaces and tabs separate words, and runs of them yield no empty words: "  a\tb " gives
// {"a", "b"}.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Succeeds only when the whole word is consumed, so "3x" and "" fail. from_chars takes no leading
// '+' or blank, and an integer out of T's range fails. For floating types, "inf" and "nan" parse
// but are then refused as not finite.
template <typename T>
bool number(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    if constexpr (std::is_floating_point_v<T>) {
        if (ec == std::errc{} && !std::isfinite(out)) return false;
    }
    return ec == std::errc{} && p == end;
}

// to_chars without a precision writes the shortest text that reads back as the same double, so a
// written map holds exact values.
std::string format(double v) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    (void)ec;  // 32 characters hold any double
    return std::string(buffer.data(), end);
}

// The drawn part of a wall: its points at t_start and t_end.
struct Piece {
    // Every piece cut from one wall keeps that wall's index.
    int source;     // index into the wall list
    // These are parameters along the wall's own segment: 0..1 is the whole wall, and a cut at 0.25
    // gives 0..0.25 and 0.25..1.
    double t0, t1;  // the part of the segment it covers
};

// Linear in t: t = 0 gives x1, t = 1 gives x2, and t = 0.5 the midpoint.
double point_x(const WallRecord& w, double t) {
    return w.x1 + t * (w.x2 - w.x1);
}
double point_y(const WallRecord& w, double t) {
    return w.y1 + t * (w.y2 - w.y1);
}

// Signed distance of a point from the wall's line, > 0 on its left.
double distance(const WallRecord& w, double px, double py) {
    // Dividing side_of by the length makes this a perpendicular distance, so on_line is a
    // tolerance in map units whatever the wall's length.
    const double length = std::hypot(w.x2 - w.x1, w.y2 - w.y1);
    return side_of(w, px, py) / length;
}

enum class Side { left, right, both };

struct Placement {
    Side side;
    // Only a piece with Side::both sets this.
    double cut = 0;  // where a piece on both sides is cut, on its own segment
};

// Judges a piece by its two ends, in this order. A piece on the partition's line goes right. A
// piece touching the line at one end goes to the side its other end is on. Otherwise the ends lie
// clearly on opposite sides and the piece is cut. The cut uses the whole segment's ends because
// distance is linear in t: s0 = 2 and s1 = -6 give a cut at 2 / 8 = 0.25, which lies between t0
// and t1 since those ends straddle the line.
Placement place(const WallRecord& partition, const WallRecord& segment, const Piece& p) {
    const double da = distance(partition, point_x(segment, p.t0), point_y(segment, p.t0));
    const double db = distance(partition, point_x(segment, p.t1), point_y(segment, p.t1));
    if (std::fabs(da) <= on_line && std::fabs(db) <= on_line) return {Side::right};  // on the line
    if (da >= -on_line && db >= -on_line) return {Side::left};
    if (da <= on_line && db <= on_line) return {Side::right};
    const double s0 = distance(partition, segment.x1, segment.y1);
    const double s1 = distance(partition, segment.x2, segment.y2);
    return {Side::both, s0 / (s0 - s1)};
}

// Holds the input list and the output map by reference. The nodes and their walls are appended in
// preorder, so node k's wall is out.walls[k - 1].
struct Builder {
    const WallList& list;
    BuiltMap& out;

    // Builds the subtree of these pieces; returns its node number (1-based),
    // or 0 once the pieces have outnumbered the nodes a map holds.
    int node(const std::vector<Piece>& pieces, int level) {
        // Once the limit is passed, every pending call returns 0 at once and the recursion
        // unwinds.
        if (out.too_many) return 0;
        out.depth = std::max(out.depth, level);
        std::size_t best = 0;
        // -1 marks that no candidate is scored yet; on a tie the earliest piece is kept.
        long best_score = -1;
        // Each piece is tried as the partition against all the others, so one level costs pieces²
        // placements.
        for (std::size_t c = 0; c < pieces.size(); ++c) {
            const WallRecord& partition = list.walls[static_cast<std::size_t>(pieces[c].source)];
            int left = 0, right = 0, splits = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i == c) continue;
                const Placement at = place(
                    partition, list.walls[static_cast<std::size_t>(pieces[i].source)], pieces[i]);
                if (at.side == Side::left) ++left;
                if (at.side == Side::right) ++right;
                // A piece that would be cut counts on both sides.
                if (at.side == Side::both) ++splits, ++left, ++right;
            }
            // For example, 2 splits with 5 pieces left and 3 right score 2 * 4 + |5 - 3| = 10.
            const long score = static_cast<long>(splits) * split_cost + std::abs(left - right);
            if (best_score < 0 || score < best_score) {
                best_score = score;
                best = c;
            }
        }
        const Piece chosen = pieces[best];
        const WallRecord& partition = list.walls[static_cast<std::size_t>(chosen.source)];
        // The chosen piece joins neither side; pieces on its line go right.
        std::vector<Piece> left, right;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i == best) continue;
            const Piece& p = pieces[i];
            const Placement at =
                place(partition, list.walls[static_cast<std::size_t>(p.source)], p);
            if (at.side == Side::left) left.push_back(p);
            if (at.side == Side::right) right.push_back(p);
            if (at.side == Side::both) {
                ++out.splits;
                // Every piece becomes a node: past max_walls no map can hold
                // them, and the work would only grow.
                if (list.walls.size() + static_cast<std::size_t>(out.splits) > max_walls) {
                    out.too_many = true;
                    return 0;
                }
                const WallRecord& segment = list.walls[static_cast<std::size_t>(p.source)];
                // Piece a runs from t0 to the cut and b from the cut to t1. a goes to the side its
                // start lies on and b to the other; in the both case that start is more than
                // on_line from the line, so the test is never borderline.
                const Piece a{p.source, p.t0, at.cut}, b{p.source, at.cut, p.t1};
                const bool a_left =
                    distance(partition, point_x(segment, p.t0), point_y(segment, p.t0)) > 0;
                (a_left ? left : right).push_back(a);
                (a_left ? right : left).push_back(b);
            }
        }
        // This node's 1-based number is taken before recursing, so a parent always precedes its
        // subtrees. Its wall_index is k - 1, the wall pushed next.
        const int k = static_cast<int>(out.nodes.size()) + 1;
        WallRecord wall = partition;
        wall.t_start = chosen.t0;
        wall.t_end = chosen.t1;
        out.walls.push_back(wall);
        // Children start at 0, meaning none. They are written by index after each recursive call,
        // because the calls push onto out.nodes and may move its storage, which would leave a held
        // reference dangling.
        out.nodes.push_back({static_cast<std::int16_t>(k - 1), 0, 0});
        if (!left.empty()) {
            // A child that gives up returns 0 and leaves the link empty; build_map_text then
            // discards the whole map.
            const int child = node(left, level + 1);
            out.nodes[static_cast<std::size_t>(k - 1)].left_child =
                static_cast<std::int16_t>(child);
        }
        if (!right.empty()) {
            const int child = node(right, level + 1);
            out.nodes[static_cast<std::size_t>(k - 1)].right_child =
                static_cast<std::int16_t>(child);
        }
        return k;
    }
};

}  // namespace

// The bound is printed as a whole number; the cast to long drops any fraction.
std::string coordinate_range() {
    const std::string m = std::to_string(static_cast<long>(max_coordinate));
    return "-" + m + ".." + m;
}

// A cross product, twice the signed area of the triangle, positive when the point lies left of the
// direction x1,y1 to x2,y2. For the wall (0,0)-(1,0) and the point (0,1) it gives 1 * 1 - 0 * 0 =
// 1.
double side_of(const WallRecord& w, double px, double py) {
    return (w.x2 - w.x1) * (py - w.y1) - (w.y2 - w.y1) * (px - w.x1);
}

// Resets the list and keeps going past bad lines, so one pass reports many errors. Only one wall
// too many stops it early. It returns true only when errors is empty, including anything the
// caller put there before.
bool parse_wall_list(std::string_view text, WallList& list, std::vector<std::string>& errors) {
    list = WallList{};
    bool have_start = false;
    int line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A last line without a newline sets pos past the end, which ends the loop.
        pos = end + 1;
        ++line_number;
        // '#' starts a comment anywhere on a line; a CR inside the comment goes with it.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // Strips the CR of a CRLF line ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        const std::string at = "line " + std::to_string(line_number) + ": ";
        // A coordinate beyond max_coordinate: its products could overflow.
        auto far = [&](std::size_t word, double v) {
            if (std::fabs(v) <= max_coordinate) return false;
            errors.push_back(at + "the coordinate " + quoted(w[word]) + " is outside " +
                             coordinate_range());
            return true;
        };
        if (w[0] == "start") {
            // A second start line is reported, but it is still read and replaces the first.
            if (have_start) errors.push_back(at + "a second start line");
            have_start = true;
            if (w.size() != 4 || !number(w[1], list.start_x) || !number(w[2], list.start_y)) {
                errors.push_back(at + "expected: start X Y HEADING (X and Y finite numbers)");
                continue;
            }
            if (far(1, list.start_x) || far(2, list.start_y)) continue;
            if (!number(w[3], list.heading) || list.heading < min_int16 ||
                list.heading > max_int16) {
                errors.push_back(at + "the heading " + quoted(w[3]) +
                                 " is not a whole number of degrees in " +
                                 std::to_string(min_int16) + ".." + std::to_string(max_int16));
            }
            continue;
        }
        WallRecord r;
        int colour = 0;
        // Words 0..7 fill these fields in file order, and word 8 is the colour.
        double* reals[] = {&r.x1, &r.y1, &r.x2, &r.y2, &r.top1, &r.bottom1, &r.top2, &r.bottom2};
        bool ok = w.size() == 9;
        for (std::size_t i = 0; ok && i < 8; ++i) ok = number(w[i], *reals[i]);
        ok = ok && number(w[8], colour) && colour >= min_int16 && colour <= max_int16;
        if (!ok) {
            errors.push_back(at +
                             "expected: x1 y1 x2 y2 top1 bottom1 top2 bottom2 colour (finite "
                             "numbers, colour a whole number in " +
                             std::to_string(min_int16) + ".." + std::to_string(max_int16) + ")");
            continue;
        }
        // Only the plan coordinates are bounded; the heights are not.
        if (far(0, r.x1) || far(1, r.y1) || far(2, r.x2) || far(3, r.y2)) continue;
        // A wall of no length has no line, and distance would divide by zero for it.
        if (r.x1 == r.x2 && r.y1 == r.y2) {
            errors.push_back(at + "the wall has no length");
            continue;
        }
        r.t_start = 0;
        r.t_end = 1;
        r.colour = static_cast<std::int16_t>(colour);
        // Tested before the push, so exactly max_walls walls are allowed and the next one stops
        // parsing.
        if (list.walls.size() == max_walls) {
            errors.push_back(at + "more than " + std::to_string(max_walls) +
                             " walls: a map holds at most " + std::to_string(max_walls) +
                             ", fewer when walls are split");
            return false;
        }
        list.walls.push_back(r);
        // Kept parallel to walls: the source line of each wall.
        list.lines.push_back(line_number);
    }
    if (!have_start) errors.push_back("no start line (start X Y HEADING)");
    // "no walls" is reported only when nothing else went wrong.
    if (list.walls.empty() && errors.empty()) errors.push_back("no walls");
    return errors.empty();
}

// An empty list gives a map with no nodes. Otherwise every wall starts as one whole piece, and the
// root is at level 1.
BuiltMap build(const WallList& list) {
    BuiltMap out;
    if (list.walls.empty()) return out;
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < list.walls.size(); ++i)
        pieces.push_back({static_cast<int>(i), 0, 1});
    Builder{list, out}.node(pieces, 1);
    return out;
}

// Writes 4 header values, 3 per node and 11 per wall (ten reals and the colour), which is the 4 +
// 14 per wall that check_map expects. The wall count is the number of pieces, which equals the
// number of nodes.
std::string write_map(const WallList& list, const BuiltMap& map) {
    std::ostringstream out;
    out << map.walls.size() << " wall_count\n"
        << format(list.start_x) << " pos_x\n"
        << format(list.start_y) << " pos_y\n"
        << list.heading << " view_angle\n";
    for (std::size_t k = 0; k < map.nodes.size(); ++k) {
        const NodeRecord& n = map.nodes[k];
        // Node labels count from 1 and wall labels from 0, as the links and wall_index use them.
        const std::string node = " node " + std::to_string(k + 1) + " ";
        out << n.wall_index << node << "wall_index\n"
            << n.left_child << node << "left_child\n"
            << n.right_child << node << "right_child\n";
    }
    for (std::size_t k = 0; k < map.walls.size(); ++k) {
        const WallRecord& w = map.walls[k];
        const double values[] = {w.x1,    w.y1,   w.x2,      w.y2,   w.t_start,
                                 w.t_end, w.top1, w.bottom1, w.top2, w.bottom2};
        const std::string wall = " wall " + std::to_string(k) + " ";
        for (std::size_t i = 0; i < 10; ++i)
            out << format(values[i]) << wall << bspcast::map_file::wall_fields[i] << '\n';
        out << w.colour << wall << "colour\n";
    }
    return out.str();
}

// Reads the values in the same order write_map writes them. Each problem is "line: text", and a
// problem with the file's layout ends the check early.
std::vector<std::string> check_map(std::string_view text) {
    std::vector<std::string> problems;
    auto problem = [&](int line, const std::string& what) {
        problems.push_back(std::to_string(line) + ": " + what);
    };
    ValueReader in(text);
    // After each read, in.line() is the line that value came from; 0 for the first value means the
    // text held none.
    std::vector<int> lines;  // of every value read, in file order
    const int count = in.read_integer();
    lines.push_back(in.line());
    in.read_real();
    lines.push_back(in.line());
    in.read_real();
    lines.push_back(in.line());
    in.read_integer();
    lines.push_back(in.line());
    if (lines[0] == 0) {
        problems.push_back("the file holds no value: a map starts with " +
                           std::to_string(bspcast::map_file::header_values) +
                           " values (wall_count, pos_x, pos_y, view_angle)");
        return problems;
    }
    // The count is judged only when the header read well; malformed values and an early end are
    // reported below instead.
    if (!in.malformed() && !in.ended() && (count < 0 || count > max_walls)) {
        problem(lines[0], "wall_count " + std::to_string(count) + " is outside 0.." +
                              std::to_string(max_walls));
        return problems;
    }
    // A negative count is treated as 0. Nodes are indexed 1..n with index 0 unused, and walls
    // 0..n-1.
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    std::vector<NodeRecord> nodes(n + 1);
    std::vector<std::array<int, 3>> node_lines(n + 1);
    std::vector<WallRecord> walls(n);
    std::vector<int> wall_lines(n);
    for (std::size_t k = 1; k <= n; ++k) {
        nodes[k].wall_index = in.read_integer();
        node_lines[k][0] = in.line();
        nodes[k].left_child = in.read_integer();
        node_lines[k][1] = in.line();
        nodes[k].right_child = in.read_integer();
        node_lines[k][2] = in.line();
    }
    for (std::size_t k = 0; k < n; ++k) {
        WallRecord& w = walls[k];
        for (double* v : {&w.x1, &w.y1, &w.x2, &w.y2, &w.t_start, &w.t_end, &w.top1, &w.bottom1,
                          &w.top2, &w.bottom2}) {
            *v = in.read_real();
            // A wall's problems are reported at the line of its first value, x1.
            if (v == &w.x1) wall_lines[k] = in.line();
        }
        w.colour = in.read_integer();
    }
    // Malformed is tested before ended, since after a bad value every later one reads as 0.
    if (in.malformed()) {
        problem(in.bad_line(), "malformed value " + quoted(in.bad_token()) +
                                   ": it and every later value read as 0");
        return problems;
    }
    if (in.ended()) {
        problems.push_back("the file ends before its " + std::to_string(4 + 14 * n) +
                           " values (4 + 14 per wall)");
        return problems;
    }
    // One read beyond the map finds trailing values.
    in.read_real();
    if (in.line() != 0)
        problem(in.line(), "a value beyond the " + std::to_string(4 + 14 * n) + " of the map");
    // A map of no walls is valid and has no tree to check.
    if (n == 0) return problems;

    std::vector<bool> wall_ok(n + 1);
    for (std::size_t k = 1; k <= n; ++k) {
        const int w = nodes[k].wall_index;
        // wall_ok guards every later lookup of this node's wall.
        wall_ok[k] = w >= 0 && w < count;
        if (!wall_ok[k]) {
            problem(node_lines[k][0], "node " + std::to_string(k) + " names wall " +
                                          std::to_string(w) + ", outside 0.." +
                                          std::to_string(count - 1));
        }
        const int children[] = {nodes[k].left_child, nodes[k].right_child};
        for (int side = 0; side < 2; ++side) {
            const int c = children[side];
            // 0 means no child; 1..count names a node.
            if (c < 0 || c > count) {
                problem(node_lines[k][1 + side],
                        "node " + std::to_string(k) +
                            (side == 0 ? " left_child " : " right_child ") + std::to_string(c) +
                            " is outside 0.." + std::to_string(count));
            }
        }
    }

    // One tree from node 1: every node reached once. The subtree's walls are
    // gathered on the way for the side rule.
    std::vector<int> reached(n + 1, 0);
    // Depth first. Each child's whole subtree is gathered in below, and its walls are held against
    // node k's partition: on the left both ends must be at least -on_line, on the right at most
    // on_line, the tolerance place uses, so a wall on the line passes either side. below then
    // joins subtree so every ancestor checks it too.
    std::function<void(int, std::vector<int>&)> walk = [&](int k, std::vector<int>& subtree) {
        reached[static_cast<std::size_t>(k)] = 1;
        subtree.push_back(k);
        const NodeRecord& node = nodes[static_cast<std::size_t>(k)];
        const int children[] = {node.left_child, node.right_child};
        for (int side = 0; side < 2; ++side) {
            const int c = children[side];
            // Out-of-range links were reported above and are skipped here.
            if (c < 1 || c > count) continue;
            // A second link to a node already reached is reported and not followed, so a cycle
            // cannot recurse forever.
            if (reached[static_cast<std::size_t>(c)] != 0) {
                problem(node_lines[static_cast<std::size_t>(k)][1 + side],
                        "node " + std::to_string(k) + " links to node " + std::to_string(c) +
                            ", already in the tree");
                continue;
            }
            std::vector<int> below;
            walk(c, below);
            if (wall_ok[static_cast<std::size_t>(k)]) {
                const WallRecord& partition = walls[static_cast<std::size_t>(node.wall_index)];
                for (int m : below) {
                    if (!wall_ok[static_cast<std::size_t>(m)]) continue;
                    const auto wi =
                        static_cast<std::size_t>(nodes[static_cast<std::size_t>(m)].wall_index);
                    const WallRecord& w = walls[wi];
                    // A partition of no length is reported once per child subtree, not once per
                    // wall.
                    if (partition.x1 == partition.x2 && partition.y1 == partition.y2) {
                        problem(wall_lines[static_cast<std::size_t>(node.wall_index)],
                                "wall " + std::to_string(node.wall_index) + " of node " +
                                    std::to_string(k) +
                                    " has no length and cannot divide its subtrees");
                        break;
                    }
                    const double da =
                        distance(partition, point_x(w, w.t_start), point_y(w, w.t_start));
                    const double db = distance(partition, point_x(w, w.t_end), point_y(w, w.t_end));
                    const bool ok = side == 0 ? da >= -on_line && db >= -on_line
                                              : da <= on_line && db <= on_line;
                    if (!ok) {
                        problem(wall_lines[wi],
                                "wall " + std::to_string(wi) + " (node " + std::to_string(m) +
                                    ") is in the " + (side == 0 ? "left" : "right") +
                                    " subtree of node " + std::to_string(k) + " but not on the " +
                                    (side == 0 ? "left" : "right") + " of wall " +
                                    std::to_string(node.wall_index));
                    }
                }
            }
            subtree.insert(subtree.end(), below.begin(), below.end());
        }
    };
    std::vector<int> all;
    // Node 1 exists here, since n is at least 1.
    walk(1, all);
    // Nodes the walk missed are reported at their wall_index line.
    for (std::size_t k = 1; k <= n; ++k) {
        if (reached[k] == 0)
            problem(node_lines[k][0], "node " + std::to_string(k) + " is not reached from node 1");
    }
    return problems;
}

// On failure the summary is left as it was, and the map text is empty or untouched.
bool build_map_text(std::string_view list_text, std::string& map_text, std::string& summary,
                    std::vector<std::string>& errors) {
    WallList list;
    if (!parse_wall_list(list_text, list, errors)) return false;
    const BuiltMap map = build(list);
    if (map.too_many) {
        errors.push_back("too many walls: the " + std::to_string(list.walls.size()) +
                         " listed and their splits (" + std::to_string(map.splits) +
                         " so far) pass the " + std::to_string(max_walls) + " a map holds");
        return false;
    }
    map_text = write_map(list, map);
    // Never write a map that --check rejects (a cut that came out as NaN,
    // a piece that rounding put on the wrong side).
    if (const std::vector<std::string> problems = check_map(map_text); !problems.empty()) {
        errors.push_back("the map built fails its own check (" + problems.front() +
                         "): not written");
        map_text.clear();
        return false;
    }
    // For example: "3 walls listed, 4 in the map (1 splits), tree depth 3".
    summary = std::to_string(list.walls.size()) + " walls listed, " +
              std::to_string(map.walls.size()) + " in the map (" + std::to_string(map.splits) +
              " splits), tree depth " + std::to_string(map.depth);
    return true;
}

}  // namespace bspbuild

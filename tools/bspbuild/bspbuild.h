// bspbuild: builds bspcast's map file from a plain wall list, and checks any
// map file against the rules its renderer relies on.
//
// Wall list: '#' starts a comment, blank lines are skipped; one line
//   start X Y HEADING
// and one line per wall
//   x1 y1 x2 y2 top1 bottom1 top2 bottom2 colour
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "bspcast/map_file.h"

namespace bspbuild {

using bspcast::map_file::NodeRecord;
using bspcast::map_file::WallRecord;

// Limits of a wall list, which --help states. Ends and the start lie within
// max_coordinate map units of the origin in x and y, so that the products of
// the side tests and the cuts of the builder stay finite and exact enough
// (10^-6 units) to be checked; heights are any finite numbers; the heading
// and the colour are 16-bit fields. A list has at most max_walls walls, and
// the map after splitting too.
constexpr double max_coordinate = 1e6;  // map units
constexpr int min_int16 = -32768, max_int16 = 32767;
constexpr std::size_t max_list_bytes = 1 << 20;  // 1 MiB
// "-1000000..1000000", for messages.
std::string coordinate_range();

struct WallList {
    double start_x = 0, start_y = 0;
    int heading = 0;
    std::vector<WallRecord> walls;  // t_start 0, t_end 1
    std::vector<int> lines;         // the list's line of each wall
};

// Parses a wall list; false with one line per problem in errors. Stops at
// the first wall beyond max_walls: no map can hold them.
bool parse_wall_list(std::string_view text, WallList& list, std::vector<std::string>& errors);

struct BuiltMap {
    std::vector<NodeRecord> nodes;  // node 1 first
    std::vector<WallRecord> walls;  // node k names wall k - 1
    int splits = 0;                 // pieces added by cutting walls at partitions
    int depth = 0;                  // nodes on the longest path from the root
    bool too_many = false;          // the pieces passed max_walls: the build stopped there
};

// Chooses partition walls (few splits, then balance), cuts the walls that
// cross a partition into pieces that share the segment and differ in
// t_start/t_end, and numbers the nodes depth first from the root. Stops,
// with too_many set, as soon as the pieces outnumber max_walls.
BuiltMap build(const WallList& list);

// The map file: one value per line, each followed by a space and its name.
std::string write_map(const WallList& list, const BuiltMap& map);

// Every problem of a map file, each as "LINE: text", or as the text alone
// when the problem has no line of its own (an empty file). Empty for a valid
// map.
std::vector<std::string> check_map(std::string_view text);

// A wall list's text to the text of its map: parsed, built, written and
// checked as --check would. True with the map and a one-line summary
// (walls, splits, depth); false with errors, one line each, when the list is
// refused, the walls do not fit or the map would fail its own check.
bool build_map_text(std::string_view list_text, std::string& map_text, std::string& summary,
                    std::vector<std::string>& errors);

// The command, arguments without its own name; returns the exit status:
// 0 done, 1 an invalid map (--check) or a failed write, 2 a bad argument, a
// file that cannot be read or a wall list that cannot be built.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The side value of point (px, py) against wall w's line: > 0 on its left.
double side_of(const WallRecord& w, double px, double py);

}  // namespace bspbuild

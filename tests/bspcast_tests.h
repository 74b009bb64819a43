// Shared by bspcast's tests: maps in file form and in tables, and a fixture
// that runs a test in a fresh folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "bspcast/bspcast.h"
#include "harness.h"

namespace bspcast_tests {

using bspcast::Map;
using bspcast::Wall;

// One value per line.
inline std::string lines(std::initializer_list<std::string> values, const std::string& end = "\n") {
    std::string text;
    for (const std::string& v : values) text += v + end;
    return text;
}

// The 18-line file with one wall in front of the viewer.
inline const std::initializer_list<std::string> one_wall_values = {
    "1",  "0",    "0", "0", "0",    "0",    "0",    "-50",  "-100",
    "50", "-100", "0", "1", "1006", "-994", "1006", "-994", "16"};

inline Map read(const std::string& text, std::vector<std::string>* messages = nullptr) {
    Map map;
    std::vector<std::string> m;
    bspcast::read_map(text, "bigcastl.txt", map, m);
    if (messages != nullptr) *messages = m;
    return map;
}

// A map of n walls w0, w1, ... and the nodes given, in file form.
inline std::string map_text(int count, const std::vector<std::array<int, 3>>& nodes,
                            const std::vector<std::array<double, 10>>& walls) {
    std::ostringstream out;
    out.precision(17);
    out << count << "\n0\n0\n0\n";
    for (const auto& n : nodes) out << n[0] << '\n' << n[1] << '\n' << n[2] << '\n';
    for (const auto& w : walls) {
        for (double v : w) out << v << '\n';
        out << "16\n";
    }
    return out.str();
}

inline Wall wall(double x1, double y1, double x2, double y2, double top, double bottom,
                 std::int16_t colour = 16) {
    Wall w;
    w.x1 = x1;
    w.y1 = y1;
    w.x2 = x2;
    w.y2 = y2;
    w.t_start = 0;
    w.t_end = 1;
    w.top1 = w.top2 = top;
    w.bottom1 = w.bottom2 = bottom;
    w.colour = colour;
    return w;
}

// Walls in a chain of nodes: node k names wall k - 1; the links are given.
inline Map map_of(std::initializer_list<Wall> walls, std::vector<std::array<int, 2>> links = {}) {
    Map map;
    for (const Wall& w : walls) {
        map.walls[static_cast<std::size_t>(map.wall_count)] = w;
        ++map.wall_count;
        map.nodes[static_cast<std::size_t>(map.wall_count)].wall_index =
            static_cast<std::int16_t>(map.wall_count - 1);
    }
    for (std::size_t k = 0; k < links.size(); ++k) {
        map.nodes[k + 1].left_child = static_cast<std::int16_t>(links[k][0]);
        map.nodes[k + 1].right_child = static_cast<std::int16_t>(links[k][1]);
    }
    return map;
}

// Runs in a fresh folder of its own, so that "bigcastl.txt" is the test's.
class InFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() /
                  ("bspcast_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        harness::manual();
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }
    static void write_map(const std::string& text) {
        std::ofstream("bigcastl.txt", std::ios::binary) << text;
    }
    std::filesystem::path saved_, folder_;
};

}  // namespace bspcast_tests

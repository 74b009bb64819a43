// The README and the pages of docs/ have no holes: every link and picture
// they give leads to a file that is there (and, with #anchor, to a heading of
// that page), and no line is a placeholder such as a lone ALL_CAPS_WORD. The
// same holds for the README installed by cmake --install.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_fence(const std::string& line) {
    const auto start = line.find_first_not_of(' ');
    return start != std::string::npos && line.compare(start, 3, "```") == 0;
}

// A heading's anchor as the Markdown renderers make it: lower case, spaces
// to hyphens, punctuation dropped.
std::string anchor_of(const std::string& heading) {
    // Each alphanumeric, '-', '_' or non-ASCII byte is kept in lower case, each space becomes one
    // hyphen, and anything else is dropped: "Intended, not a bug" gives "intended-not-a-bug",
    // because the comma is dropped and the three spaces become hyphens.
    std::string anchor;
    for (const char ch : heading) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) {
            anchor += static_cast<char>(std::tolower(c));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

// The anchors of a page's ATX headings. A heading must start in column 0 with one or more '#' and
// then a space, so "#Title" and a line of only '#' give none. Headings inside fenced blocks are
// skipped, and duplicate headings collapse into one entry.
std::set<std::string> anchors_of(const fs::path& page) {
    std::set<std::string> anchors;
    bool in_code = false;
    for (const std::string& line : read_lines(page)) {
        if (is_fence(line)) in_code = !in_code;
        if (in_code || line.empty() || line[0] != '#') continue;
        const auto text = line.find_first_not_of('#');
        if (text == std::string::npos || line[text] != ' ') continue;
        anchors.insert(anchor_of(line.substr(text + 1)));
    }
    return anchors;
}

// Inline code spans hold example syntax, not links: each `...` becomes ``
// (a backtick with no partner stays as it is).
std::string without_code_spans(const std::string& line) {
    // Example: "a `[x](y)` b" becomes "a `` b". The two backticks left in place also keep the text
    // on either side apart, so "[a]`x`(b)" becomes "[a]``(b)", which is not a link.
    std::string text;
    std::size_t at = 0;
    for (std::size_t open; (open = line.find('`', at)) != std::string::npos;) {
        const std::size_t close = line.find('`', open + 1);
        // With an unpaired backtick the rest of the line is appended unchanged, so a link after a
        // lone ` is still found.
        if (close == std::string::npos) break;
        text.append(line, at, open - at).append("``");
        at = close + 1;
    }
    return text.append(line, at, std::string::npos);
}

// The cast avoids passing a negative char to std::isspace, which is undefined.
bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The targets of the links and pictures on a line, [text](target) or
// [text](target "title"), scanned from the left as a link ends where the
// next may start.
std::vector<std::string> link_targets(const std::string& text) {
    std::vector<std::string> targets;
    const std::size_t n = text.size();
    auto skip_blanks = [&](std::size_t i) {
        while (i < n && is_blank(text[i])) ++i;
        return i;
    };
    for (std::size_t start = 0; (start = text.find('[', start)) != std::string::npos;) {
        const std::size_t close = text.find(']', start + 1);
        // The '(' must follow ']' at once, so "[not a link] (docs/none.md)" is not a link. The
        // leading '!' of a picture is never looked at, so pictures are found the same way as
        // links.
        if (close == std::string::npos || close + 1 >= n || text[close + 1] != '(') {
            // Moving on one character lets a '[' inside the bracketed text be tried as a new
            // start.
            ++start;
            continue;
        }
        // Blanks after '(' are allowed. The target then runs up to the first ')' or blank.
        const std::size_t from = skip_blanks(close + 2);
        std::size_t to = from;
        while (to < n && text[to] != ')' && !is_blank(text[to])) ++to;
        std::size_t end = std::string::npos;  // the closing parenthesis
        // An empty target such as "[y]()" never gets an end, so it is skipped rather than
        // reported.
        if (to > from) {
            std::size_t i = skip_blanks(to);
            // A title needs at least one blank before its opening quote and a closing quote, and
            // then only blanks before ')'. For "( docs/page.md \"The page\" )", from is at 'd', to
            // is at the blank after "md", i is at the quote, and after is at the ')'.
            if (i > to && i < n && text[i] == '"') {
                const std::size_t quote = text.find('"', i + 1);
                if (quote != std::string::npos) {
                    const std::size_t after = skip_blanks(quote + 1);
                    if (after < n && text[after] == ')') end = after;
                }
            }
            // Without a title, the first non-blank character after the target must be ')'.
            if (end == std::string::npos && i < n && text[i] == ')') end = i;
        }
        if (end == std::string::npos) {
            ++start;
            continue;
        }
        targets.push_back(text.substr(from, to - from));
        // Scanning resumes after the ')', so a '[' inside a title is not taken as a new link.
        start = end + 1;
    }
    return targets;
}

// A line that is one ALL_CAPS_WORD alone, such as TODO or SECTION_NAME.
bool is_placeholder(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos || !std::isupper(static_cast<unsigned char>(line[first])))
        return false;
    std::size_t last = line.find_last_not_of(" \t\n\v\f\r");
    if (line[last] == '_') return false;
    for (std::size_t i = first; i <= last; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool word = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // line[i - 1] is always in range here, because the first character is a letter, so a '_'
        // is never at i == first.
        if (!word || (c == '_' && line[i - 1] == '_')) return false;
    }
    return true;
}

// The problems of one Markdown page, each "PAGE:LINE: what".
void check_page(const fs::path& root, const fs::path& page, std::vector<std::string>& problems) {
    // The name is relative to root and uses forward slashes, giving reports such as
    // "docs/other.md:3: ...".
    const std::string name = fs::relative(page, root).generic_string();
    bool in_code = false;
    int number = 0;
    for (const std::string& line : read_lines(page)) {
        ++number;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // A fence line toggles code mode and is not checked itself. Lines are still counted inside
        // fenced blocks, so reported numbers match the file.
        if (is_fence(line)) {
            in_code = !in_code;
            continue;
        }
        if (in_code) continue;
        // The size test counts the whole line, so one- and two-letter lines such as "A" or "OK"
        // are not reported.
        if (is_placeholder(line) && line.find_first_not_of(' ') != std::string::npos &&
            line.size() >= 3) {
            problems.push_back(where + "placeholder line '" + line + "'");
        }
        for (const std::string& target : link_targets(without_code_spans(line))) {
            // Targets containing "://" and targets beginning with "mailto:" point outside the tree
            // and are not followed. rfind at position 0 works as a prefix test.
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
                continue;
            const auto hash = target.find('#');
            const std::string file = target.substr(0, hash);
            // A target that is only "#anchor" refers to the page itself. Any other target resolves
            // from the page's own directory, so "picture.png" in docs/other.md means
            // docs/picture.png.
            const fs::path linked = file.empty() ? page : page.parent_path() / file;
            // A directory counts as missing, because only a regular file passes.
            if (!fs::is_regular_file(linked)) {
                problems.push_back(where + target + ": no such file");
                continue;
            }
            // Anchors are checked only for .md targets and must match exactly, so a picture with
            // "#..." is accepted. The linked page is re-read for every such link.
            if (hash != std::string::npos && linked.extension() == ".md" &&
                anchors_of(linked).count(target.substr(hash + 1)) == 0) {
                problems.push_back(where + target + ": no such heading");
            }
        }
    }
}

// README.md and every page of docs/ under root.
std::vector<std::string> doc_problems(const fs::path& root) {
    std::vector<std::string> problems;
    // Without a README nothing else is checked, and that one problem is returned.
    if (!fs::is_regular_file(root / "README.md")) return {"README.md: missing"};
    check_page(root, root / "README.md", problems);
    if (fs::is_directory(root / "docs")) {
        // Only .md files directly in docs/ are checked, not subdirectories, and problems follow
        // the directory's iteration order.
        for (const auto& entry : fs::directory_iterator(root / "docs")) {
            if (entry.path().extension() == ".md") check_page(root, entry.path(), problems);
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) text += p + "\n";
    return text;
}

TEST(Docs, EveryLinkAndPictureOfTheReadmeAndDocsIsThere) {
    // The real source tree must have no problems at all. Each problem is printed on its own line
    // when the check fails.
    const std::vector<std::string> problems = doc_problems(CAST_SOURCE_DIR);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A small tree written for one case: README.md, docs/page.md and a picture.
class DocTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's trees. remove_all clears whatever an earlier run left.
        root_ = fs::temp_directory_path() / ("doc-links-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "docs");
        // These headings give the anchors "a-page" and "intended-not-a-bug".
        write("docs/page.md", "# A page\n\n## Intended, not a bug\n\ntext\n");
        write("docs/picture.png", "not really a picture, but a file");
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream truncates the file, so each write replaces the file's whole
        // contents.
        std::ofstream(root_ / name) << text;
    }
    fs::path root_;
};

TEST_F(DocTree, FindsEachKindOfHole) {
    struct Case {
        const char* readme;
        const char* problem;  // a part of the one problem reported, or "" for none
    };
    const Case cases[] = {
        {"See [the page](docs/page.md) and ![it](docs/picture.png).\n", ""},
        {"[the notes](docs/page.md#intended-not-a-bug)\n", ""},
        {"A link [elsewhere](https://example.org/x.md) is not followed.\n", ""},
        {"```\n[not a link](docs/none.md)\nNOT_A_PLACEHOLDER\n```\n", ""},
        {"Example syntax: `[x](docs/none.md)`.\n", ""},
        {"Words IN CAPS are text.\n", ""},
        {"More in [docs/gone.md](docs/gone.md).\n", "README.md:1: docs/gone.md: no such file"},
        {"text\n\n![a picture](docs/missing.png)\n", "README.md:3: docs/missing.png: no such file"},
        {"[notes](docs/page.md#no-such-part)\n", "docs/page.md#no-such-part: no such heading"},
        {"[titled]( docs/page.md \"The page\" ) then [second](docs/gone.md)\n",
         "README.md:1: docs/gone.md: no such file"},
        {"A lone ` and [a link](docs/gone.md) after it\n", "docs/gone.md: no such file"},
        {"[not a link] (docs/none.md) and [y]()\n", ""},
        {"## A section\n\nSECTORCAST_SECTION\n",
         "README.md:3: placeholder line 'SECTORCAST_SECTION'"},
        {"TODO\n", "placeholder line 'TODO'"},
    };
    // All cases share one tree, and each case overwrites README.md before the check. An ASSERT
    // failure on the problem count ends the whole test at that case.
    for (const Case& c : cases) {
        write("README.md", c.readme);
        const std::vector<std::string> problems = doc_problems(root_);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << c.readme << joined(problems);
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.readme << joined(problems);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

TEST_F(DocTree, ChecksThePagesOfDocsToo) {
    write("README.md", "[the page](docs/page.md)\n");
    // The picture links resolve against docs/. picture.png exists and gone.png does not, so
    // exactly one problem is expected; README.md and page.md contribute none.
    write("docs/other.md", "# Other\n\n![here](picture.png) and ![gone](gone.png)\n");
    const std::vector<std::string> problems = doc_problems(root_);
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0], "docs/other.md:3: gone.png: no such file");
}

// cmake --install of the documentation alone, into a fresh prefix: the
// README there must find the pages and pictures it links to.
TEST(Docs, TheInstalledReadmeFindsEveryPageAndPicture) {
    const fs::path prefix =
        fs::temp_directory_path() / ("doc-install-test-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    // Only the docs component is installed, with its output discarded. The paths are quoted so
    // that blanks in them survive the shell.
    const std::string command = std::string("\"") + CAST_CMAKE_COMMAND + "\" --install \"" +
                                CAST_BINARY_DIR + "\" --component docs --prefix \"" +
                                prefix.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // doc_problems expects README.md and docs/ directly under this directory.
    const fs::path installed = prefix / "share" / "doc" / "raycasting";
    const std::vector<std::string> problems = doc_problems(installed);
    // The prefix is removed before the expectation is checked, so a failing check still leaves no
    // tree behind.
    fs::remove_all(prefix);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

}  // namespace

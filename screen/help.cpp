/*
 * Finds the help file, cuts one topic's text out of it and shows that text in a window over the
 * current screen until a key closes it. help_show drives this: it passes the engine's help file
 * name to help_lookup, which gets a path from help_find_file and reads the file afresh on each
 * call, and a failed lookup becomes a one-line message in the same window. The program directory
 * is the one piece of state kept here, so it has to be set before a lookup that should search
 * there.
 */
#include "help.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixstr.h"
#include "screen.h"
#include "screen_int.h"

namespace fs = std::filesystem;

namespace {

std::string g_program_dir;

bool readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return (bool)in;
}

// A name that ends in a separator gives "", which help_find_file turns down before it searches
// directories.
std::string bare_name(const std::string& name) {
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A file of this name in dir, the case of the letters aside.
std::string find_in_dir(const std::string& dir, const std::string& bare) {
    // With an error code the directory walk does not throw: a missing or unreadable directory from
    // PATH just ends the loop and counts as no match.
    std::error_code ec;
    fs::path d = dir.empty() ? fs::path(".") : fs::path(dir);
    fs::path exact = d / bare;
    // The exact spelling goes first, so it wins over a file that differs only in case and spares
    // the directory walk.
    if (readable(exact.string())) return exact.string();
    std::string want = str_upper(bare);
    for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (str_upper(n) == want && readable(it->path().string())) return it->path().string();
    }
    return "";
}

std::vector<std::string> path_dirs() {
    std::vector<std::string> out;
    const char* p = std::getenv("PATH");
    if (!p) return out;
    std::string cur;
    // ";" separated the directories where the program came from; ":" here.
    for (const char* c = p;; c++) {
        // The closing NUL counts as a separator too, so the last entry is stored before the loop
        // ends. Empty entries are dropped: "/usr/bin::/bin" gives two directories.
        if (*c == ';' || *c == ':' || *c == '\0') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (*c == '\0') break;
        } else {
            cur.push_back(*c);
        }
    }
    return out;
}

// Where the program's own files are: its directory (the build tree, where
// the help file is copied beside it), the data directory of an installed
// program beside its bin/ (whatever prefix it was installed under), and the
// data directory the build was configured to install into.
std::vector<std::string> installed_dirs() {
    std::vector<std::string> out;
    if (!g_program_dir.empty()) {
        out.push_back(g_program_dir);
        // "/opt/cw/bin" leads to "/opt/cw/share/cashwright". This needs a directory without a
        // trailing slash, as parent_path would take off no more than that slash.
        out.push_back((fs::path(g_program_dir).parent_path() / "share" / "cashwright").string());
    }
#ifdef CW_INSTALLED_DATA_DIR
    out.push_back(CW_INSTALLED_DATA_DIR);
#endif
    return out;
}

// The line must not be empty, since substr(1) would throw; both callers check for the "@" first.
// "@Printing checks" gives "PRINTING".
std::string topic_of_line(const std::string& line) {
    std::string t = str_trim(line.substr(1));
    return str_upper(t.substr(0, 8));
}

void show_lines(const std::vector<std::string>& lines, const std::string& title) {
    constexpr uint8_t ATTR = 0x70;
    int width = (int)title.size() + 4;
    for (auto& l : lines) width = std::max(width, (int)l.size());
    // At most 74 text columns and 19 text rows give a box of 78 by 23, which starts at row 2,
    // column 2 and so stays within the 80 by 25 screen.
    width = std::min(width, 74);
    int text_rows = std::min((int)lines.size(), 19);
    int rows = text_rows + 4, cols = width + 4;
    int top = (25 - rows) / 2 + 1, left = (80 - cols) / 2 + 1;
    std::vector<Cell> under = eng_save_rect(top, left, rows, cols);
    CellBuffer& b = scr_buffer();
    CursorShape shape = b.cursor_shape;
    int crow = b.cursor_row, ccol = b.cursor_col;
    b.cursor_shape = CURSOR_HIDDEN;
    int first = 0;
    bool more = (int)lines.size() > text_rows;
    for (;;) {
        // The whole box is blanked on every pass, or the ends of longer lines would remain after
        // scrolling.
        for (int r = 0; r < rows; r++) eng_put_text(top + r, left, std::string((size_t)cols, ' '), ATTR);
        eng_frame(top, left, rows, cols, true, ATTR);
        std::string t = " " + title + " ";
        eng_put_text(top, left + (cols - (int)t.size()) / 2, t, ATTR);
        for (int r = 0; r < text_rows; r++) {
            int i = first + r;
            if (i >= (int)lines.size()) break;
            // Text starts two rows below the top border, leaving a blank row above and below it;
            // longer lines are cut at the box width.
            eng_put_text(top + 2 + r - 1 + 1, left + 2, lines[(size_t)i].substr(0, (size_t)width), ATTR);
        }
        std::string foot = more ? " PgUp/PgDn  Esc = Done " : " Press any key ";
        eng_put_text(top + rows - 1, left + (cols - (int)foot.size()) / 2, foot, ATTR);
        bool brk;
        KeyCode k = eng_raw_key(&brk);
        if (brk) {
            // Ctrl-Break inside help is answered once the help closes.
            break;
        }
        // The highest first line that still fills the window: 30 lines in 19 rows give 11, so PgDn
        // from 0 stops at 11, not 19.
        int last_first = std::max(0, (int)lines.size() - text_rows);
        if (more && (k == DOWN_KEY || k == PGDN_KEY || k == UP_KEY || k == PGUP_KEY || k == HOME_KEY || k == END_KEY)) {
            if (k == DOWN_KEY) first = std::min(first + 1, last_first);
            if (k == UP_KEY) first = std::max(first - 1, 0);
            if (k == PGDN_KEY) first = std::min(first + text_rows, last_first);
            if (k == PGUP_KEY) first = std::max(first - text_rows, 0);
            if (k == HOME_KEY) first = 0;
            if (k == END_KEY) first = last_first;
            continue;
        }
        // Any other key closes the window, and so does the end of scripted input, so a script that
        // runs out cannot loop here.
        break;
    }
    eng_restore_rect(top, left, rows, cols, under);
    b.cursor_shape = shape;
    b.cursor_row = crow;
    b.cursor_col = ccol;
}

}  // namespace

void help_set_program_dir(const std::string& dir) { g_program_dir = dir; }

std::string help_find_file(const std::string& name) {
    if (name.empty()) return "";
    if (readable(name)) return name;
    std::string bare = bare_name(name);
    if (bare.empty()) return "";
    std::string p = find_in_dir("", bare);
    if (!p.empty()) return p;
    for (const std::string& d : path_dirs()) {
        p = find_in_dir(d, bare);
        if (!p.empty()) return p;
    }
    for (const std::string& d : installed_dirs()) {
        p = find_in_dir(d, bare);
        if (!p.empty()) return p;
    }
    return "";
}

// The list is emptied first, so a failed lookup leaves no lines from an earlier one.
HelpResult help_lookup(const std::string& file, const std::string& topic, std::vector<std::string>* lines) {
    lines->clear();
    if (file.empty()) return HELP_NONE;
    std::string path = help_find_file(file);
    if (path.empty()) return HELP_NO_FILE;
    std::ifstream in(path, std::ios::binary);
    if (!in) return HELP_NO_FILE;
    std::string want = str_upper(topic.substr(0, 8));
    std::string line;
    bool inside = false, found = false;
    while (std::getline(in, line)) {
        // The file is read in binary, so the CR of a CR LF line end is still there and would
        // otherwise end up in the shown text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '@') {
            // The first text of a topic wins; a later one under the same name is not reached.
            if (inside) break;
            inside = topic_of_line(line) == want;
            // A topic with no text below it still counts as found and gives an empty list.
            found = found || inside;
            continue;
        }
        if (inside) lines->push_back(line);
    }
    if (!found) return HELP_NO_TOPIC;
    while (!lines->empty() && str_trim(lines->back()).empty()) lines->pop_back();
    return HELP_FOUND;
}

// Opens the path as given, without the search; a file that cannot be opened gives an empty list,
// and repeated topics stay in it.
std::vector<std::string> help_topics(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '@') out.push_back(topic_of_line(line));
    return out;
}

void help_show(const std::string& topic) {
    std::vector<std::string> lines;
    HelpResult r = help_lookup(G_ENG.help_file, topic, &lines);
    switch (r) {
        case HELP_FOUND:
            show_lines(lines, "Help");
            break;
        case HELP_NO_FILE:
            show_lines({HELP_MSG_NO_FILE}, "Help");
            break;
        case HELP_NO_TOPIC:
            show_lines({HELP_MSG_NO_TOPIC}, "Help");
            break;
        case HELP_NONE:
            show_lines({HELP_MSG_NONE}, "Help");
            break;
    }
}

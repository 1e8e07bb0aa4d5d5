/*
 * Turns printer text into a PrintDest and back, and tells whether a destination can take a job
 * now. For a file, device or pipe the only way to tell is to open it, so print_dest_status leaves
 * the open descriptor in g_held, and print_take_held later passes it to the job for the same path.
 * At most one descriptor is held, and a new look at a file closes the previous one. The
 * configuration and the held descriptor are process-wide and have no locking.
 */
#include "print_dest.h"

#include <chrono>

#include "files.h"
#include "print_int.h"

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The opening a status look made, kept for the job that follows it: a
// pipe's reader would otherwise see the end of its input between the look
// and the job.
struct Held {
    std::string path;
    int fd = -1;
};
Held g_held;

void drop_held() {
    if (g_held.fd >= 0) plat_files().close(g_held.fd);
    g_held = Held{};
}

int file_status(const std::string& path, int wait_ms, bool own, std::string* why) {
    // Must come before the new opening: assigning g_held over a live descriptor would leak it. It
    // also means a failed look leaves nothing held.
    drop_held();
    int fd = -1;
    int rc = print_open_printer(path, wait_ms, &fd, own);
    if (rc == 0) {
        g_held = {path, fd};
        return 0;
    }
    *why = rc == PRINT_CANCELLED      ? "Cancelled while waiting for the printer"
           : rc == PLAT_NOT_READY     ? path + " takes nothing"
           : rc == PLAT_SYMBOLIC_LINK ? plat_link_refusal(path)
                                      : path + " cannot be opened";
    return rc;
}

int pdf_dir_status(const std::string& dir, std::string* why) {
    PlatStat st;
    if (plat_files().stat(dir.c_str(), &st) != 0 || !st.exists || !st.is_dir) {
        *why = dir + " is no directory";
        return PRINT_NOT_READY;
    }
    if (!print_dir_writable(dir)) {
        *why = dir + " cannot be written";
        return PRINT_NOT_READY;
    }
    return 0;
}

}  // namespace

int print_take_held(const std::string& path) {
    if (g_held.fd < 0) return -1;
    // A descriptor held for another path is closed, not returned, so -1 tells the caller to open
    // the printer itself.
    if (g_held.path != path) {
        drop_held();
        return -1;
    }
    int fd = g_held.fd;
    // Cleared without closing: the caller owns fd from here, and a later drop_held must not close
    // it under a running job.
    g_held = Held{};
    return fd;
}

PrintConfig& print_config() {
    static PrintConfig c;
    return c;
}

bool print_dest_parse(const std::string& text, PrintDest* dest, std::string* why) {
    std::string t = trim(text);
    // Built aside, so *dest keeps its old value when the text is refused.
    PrintDest d;
    if (t.empty()) {
        *why = "no printer named";
        return false;
    }
    if (t[0] == '|') {
        d.kind = PD_COMMAND;
        d.target = trim(t.substr(1));
        if (d.target.empty()) {
            *why = "'|' needs a command";
            return false;
        }
    } else if (t.rfind("cups:", 0) == 0) {
        d.kind = PD_CUPS;
        d.target = trim(t.substr(5));
        // The cast keeps bytes above 0x7F from counting as negative, so UTF-8 names pass. An empty
        // name passes too and stands for the default queue.
        for (char c : d.target)
            if ((unsigned char)c <= ' ' || c == '/' || c == '#' || c == 0x7F) {
                *why = "'" + d.target + "' is no CUPS queue name";
                return false;
            }
    } else if (t.rfind("pdf:", 0) == 0) {
        d.kind = PD_PDF;
        d.target = trim(t.substr(4));
        if (d.target.empty()) {
            *why = "'pdf:' needs a directory";
            return false;
        }
    } else {
        d.kind = PD_FILE;
        d.target = t;
    }
    *dest = d;
    return true;
}

std::string print_dest_text(const PrintDest& d) {
    switch (d.kind) {
        case PD_COMMAND:
            return "|" + d.target;
        case PD_CUPS:
            return "cups:" + d.target;
        case PD_PDF:
            return "pdf:" + d.target;
        default:
            return d.target;
    }
}

int print_dest_status(const PrintDest& dest, std::string* why) {
    why->clear();
    switch (dest.kind) {
        case PD_FILE:
            return file_status(dest.target, print_config().wait_ms, dest.own, why);
        case PD_PDF:
            return pdf_dir_status(dest.target, why);
        case PD_CUPS:
            return print_cups_status(dest.target, why);
        case PD_COMMAND:
            return 0;  // only running it tells
    }
    return 0;
}

// Sequential text files: report output and the printer device.
#include <cctype>
#include <cstring>

#include "datafile.h"
#include "df_int.h"
#include "errors.h"
#include "files.h"
#include "openfiles.h"

// Reads, appends to and copies text files through a fixed-width record buffer. An open file is one
// whose state block hangs on the TextFile; opening enters its handle in the table of open files
// and closing takes it out. Reading needs SET first, which gives a byte position, and NEXT then
// moves that position on line by line. Appending ignores the position and goes to the end of the
// file. COPY works by name on a closed file with handles of its own.
struct TfState {
    int fd = -1;
    std::string path;
    uint64_t pos = 0;  // byte offset of the next line
    // False until SET has run; NEXT refuses to read before that.
    bool has_pos = false;
    bool eof = false;
};

namespace {

// The test for zero is needed because strchr finds the string's own terminator. A blank is not in
// the list, so a blank-padded name is refused.
bool name_char_ok(unsigned char c) {
    if (std::isalnum(c)) return true;
    // '/' as well: the directory separator of this system's paths.
    return std::strchr("#$%&'()!-.:@\\_{}`/", c) != nullptr && c != 0;
}

bool name_ok(const std::string& n) {
    if (n.empty()) return false;
    for (unsigned char c : n)
        if (!name_char_ok(c)) return false;
    return true;
}

uint64_t file_size(const TfState& s) {
    uint64_t size = 0;
    if (int e = plat_files().fsize(s.fd, &size); e) df_os_stop(s.path, e);
    return size;
}

// Whether anything readable follows pos: not the end, not a Ctrl-Z.
bool something_follows(const TfState& s) {
    uint8_t b = 0;
    size_t got = 0;
    if (int e = plat_files().pread(s.fd, &b, 1, s.pos, &got); e) df_os_stop(s.path, e);
    return got == 1 && b != 26;
}

// Cuts or blank-pads the record to the declared width, so that code indexing up to width stays
// inside the string.
void fit_record(TextFile& t) {
    if (t.record.size() != t.width) t.record.resize(t.width, ' ');
}

void close_text(TextFile& t) {
    if (!t.st) return;
    // The table entry is found by handle, so it goes before the close, after which the system may
    // give the same number to another file.
    rt_open_remove(t.st->fd);
    plat_files().close(t.st->fd);
    delete t.st;
    t.st = nullptr;
}

[[nodiscard]] int open_text(TextFile& t) {
    if (t.st) return ERR_FILE_ALREADY_OPEN;
    if (!name_ok(t.name)) return ERR_INVALID_DATA;
    if (df_path_in_use(t.name)) return ERR_FILE_ALREADY_OPEN;
    const PlatFiles& pf = plat_files();
    int fd = -1;
    int e = pf.open(t.name.c_str(), PLAT_OPEN_RDWR, &fd);
    // Falls back to write-only, then read-only; the error reported is that of the last attempt.
    if (e) e = pf.open(t.name.c_str(), PLAT_OPEN_WRITE, &fd);
    if (e) e = pf.open(t.name.c_str(), PLAT_OPEN_READ, &fd);
    if (e) return df_open_fail(t.name, e);
    t.st = new TfState();
    t.st->fd = fd;
    t.st->path = t.name;
    OpenFileEntry entry;
    entry.handle = fd;
    entry.path = t.name;
    entry.kind = OPEN_DOS;
    rt_open_add(entry);
    t.st->eof = file_size(*t.st) == 0;
    fit_record(t);
    return 0;
}

// The offset is the size just read, so the place NEXT reads from is left alone. A failed write
// only sets the last error, while a failed size query stops the program.
void append(TextFile& t, const char* p, size_t n) {
    uint64_t at = file_size(*t.st);
    if (int e = plat_files().pwrite(t.st->fd, p, n, at); e) {
        err_set_os(df_os_code(e), e);
    }
}

}  // namespace

void OPEN(TextFile& t) {
    err_clear();
    int c = open_text(t);
    // Skipped when the last error already holds this code, as it may after df_open_fail.
    if (c && err_code() != c) err_set(c);
}

void CREATE(TextFile& t) {
    err_clear();
    if (t.st) {
        err_set(ERR_FILE_ALREADY_OPEN);
        return;
    }
    if (!name_ok(t.name)) {
        err_set(ERR_INVALID_DATA);
        return;
    }
    // Truncating a file another declaration has open would destroy it.
    if (df_path_in_use(t.name)) {
        err_set(ERR_FILE_ALREADY_OPEN);
        return;
    }
    int fd = -1;
    if (int e = plat_files().create(t.name.c_str(), &fd); e) {
        (void)df_open_fail(t.name, e);
        return;
    }
    // The handle is given up and the new file opened by name, so that OPEN alone builds the state
    // and the table entry.
    plat_files().close(fd);
    OPEN(t);
}

void NEXT(TextFile& t) {
    err_clear();
    if (!t.st || !t.st->has_pos) {
        err_set(ERR_RECORD_NOT_AVAILABLE);
        return;
    }
    TfState& s = *t.st;
    if (!something_follows(s)) {
        s.eof = true;
        err_set(ERR_END_OF_FILE);
        return;
    }
    fit_record(t);
    std::fill(t.record.begin(), t.record.end(), ' ');
    size_t col = 0;
    uint8_t buf[4096];
    bool done = false;
    while (!done) {
        size_t got = 0;
        if (int e = plat_files().pread(s.fd, buf, sizeof buf, s.pos, &got); e) df_os_stop(s.path, e);
        if (got == 0) break;
        size_t i = 0;
        for (; i < got; i++) {
            uint8_t b = buf[i];
            if (b == 26) {
                done = true;
                break;
            }
            if (b == '\n') {
                i++;
                done = true;
                break;
            }
            if (b == '\r') {
                // A carriage return goes back to the first column without blanking: "ABC\rX" reads
                // as "XBC".
                col = 0;
                continue;
            }
            // Bytes beyond the width are dropped but still consumed, so the next call starts at
            // the next line.
            if (col < t.width) t.record[col] = (char)b;
            col++;
        }
        // The line feed is counted in i but a Ctrl-Z is not: "AB\r\n" moves pos by 4, while a
        // Ctrl-Z stays at pos and keeps reading as the end.
        s.pos += i;
    }
    s.eof = !something_follows(s);
}

void ADD(TextFile& t) {
    err_clear();
    if (!t.st) {
        err_set(ERR_FILE_NOT_OPEN);
        return;
    }
    fit_record(t);
    size_t n = t.record.find_last_not_of(' ');
    // Trailing blanks are not written; an all-blank record becomes a bare line end.
    n = n == std::string::npos ? 0 : n + 1;
    std::string line = t.record.substr(0, n) + "\r\n";
    append(t, line.data(), line.size());
}

void ADD(TextFile& t, size_t length) {
    if (length == t.width) {
        ADD(t);
        return;
    }
    err_clear();
    if (!t.st) {
        err_set(ERR_FILE_NOT_OPEN);
        return;
    }
    if (length == 0) return;
    fit_record(t);
    std::string line = t.record.substr(0, std::min(length, t.width));
    // Trailing blanks are kept here: with a width of 10, a length of 12 writes the record and two
    // more blanks.
    line.resize(length, ' ');
    line += "\r\n";
    append(t, line.data(), line.size());
}

void SET(TextFile& t) { SET(t, 1); }

void SET(TextFile& t, int64_t p) {
    err_clear();
    if (!t.st) {
        err_set(ERR_FILE_NOT_OPEN);
        return;
    }
    // Positions count bytes from 1, so 5 becomes offset 4; it need not be the start of a line.
    t.st->pos = p <= 1 ? 0 : (uint64_t)(p - 1);
    t.st->has_pos = true;
    t.st->eof = !something_follows(*t.st);
    if (t.st->eof) err_set(ERR_END_OF_FILE);
}

bool END_OF_FILE(const TextFile& t) { return !t.st || t.st->eof; }

void CLOSE(TextFile& t) {
    err_clear();
    if (!t.st) {
        err_set(ERR_FILE_NOT_OPEN);
        return;
    }
    close_text(t);
}

void COPY(TextFile& t, const std::string& name) {
    err_clear();
    std::string dest = name;
    size_t b = dest.find_first_not_of(' ');
    dest = b == std::string::npos ? "" : dest.substr(b, dest.find_last_not_of(' ') - b + 1);
    if (dest.empty()) {
        err_set(ERR_FILE_NOT_FOUND);
        return;
    }
    const PlatFiles& pf = plat_files();
    PlatStat st;
    if (pf.stat(dest.c_str(), &st) == 0 && st.is_dir) {
        size_t slash = t.name.find_last_of('/');
        // Copying "a/b.txt" to the directory "out" writes "out/b.txt".
        dest =
            (dest.back() == '/' ? dest : dest + "/") + (slash == std::string::npos ? t.name : t.name.substr(slash + 1));
    }
    if (t.st || df_path_in_use(t.name) || df_path_in_use(dest)) {
        err_set(ERR_FILE_ALREADY_OPEN);
        return;
    }
    // Creating the destination truncates it: under any spelling of the
    // source that would empty the file being copied.
    if (df_same_file(dest, t.name)) return;
    int in = -1, out = -1;
    if (int e = pf.open(t.name.c_str(), PLAT_OPEN_READ, &in); e) {
        (void)df_open_fail(t.name, e);
        return;
    }
    // The destination is a name the user typed: a link there is theirs.
    if (int e = pf.create_followed(dest.c_str(), &out); e) {
        pf.close(in);
        err_set_os(df_os_code(e), e);
        return;
    }
    std::vector<uint8_t> buf(1 << 16);
    uint64_t off = 0;
    for (;;) {
        size_t got = 0;
        int e = pf.pread(in, buf.data(), buf.size(), off, &got);
        // A failed read skips the write, and either failure leaves the loop with both handles
        // still to be closed below.
        if (!e && got > 0) e = pf.pwrite(out, buf.data(), got, off);
        if (e) {
            err_set_os(df_os_code(e), e);
            break;
        }
        if (got == 0) break;
        off += got;
    }
    pf.close(in);
    pf.close(out);
}

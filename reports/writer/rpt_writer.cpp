#include "report_writer.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "fixstr.h"
#include "openfiles.h"
#include "records.h"
#include "rpt_int.h"

namespace {

constexpr int ROW_MAX = 255;
// Report::fd of a report that writes to the printer's job.
constexpr int PRINTER_HANDLE = 0;

char visible(char c) {
    const unsigned char u = (unsigned char)c;
    return u < 0x20 || u == 0x7F ? RPT_CONTROL_SHOWN_AS : c;
}

const RptObserver* g_observer = nullptr;
std::string g_last_file_title;

void observe(const Report& r, const PrintBlock& b, RptBlockKind kind) {
    if (g_observer && g_observer->block) g_observer->block(g_observer->ctx, r, b, kind);
}

std::string first_text(const PrintBlock* b) {
    if (!b) return "";
    for (const RptField& f : b->fields)
        if (f.kind == RPT_LITERAL && f.row < b->rows.size())
            return str_trim(b->rows[f.row].chars.substr(f.col - 1, f.width));
    return "";
}

void place(RptRow& r, int col, std::string_view text) {
    if (col < 1 || col > ROW_MAX) return;
    size_t at = (size_t)col - 1;
    size_t n = std::min(text.size(), (size_t)ROW_MAX - at);
    if (r.chars.size() < at + n) r.chars.resize(at + n, ' ');
    r.chars.replace(at, n, text.substr(0, n));
}

RptFieldId add_field(PrintBlock& b, const RptField& f) {
    if (f.row < b.rows.size()) place(b.rows[f.row], f.col, std::string(f.width, ' '));
    b.fields.push_back(f);
    return (RptFieldId)b.fields.size() - 1;
}

RptFieldId bind(PrintBlock& b, int row, int col, const Picture& pic, VarKind kind, const void* var) {
    RptField f;
    f.kind = RPT_BOUND;
    f.row = (uint16_t)row;
    f.col = (uint8_t)col;
    f.width = pic.width;
    f.pic = &pic;
    f.var = bind_var_ro(kind, var);
    return add_field(b, f);
}

void store(PrintBlock& b, RptFieldId id, const std::string& text) {
    if (id < 0 || (size_t)id >= b.fields.size()) return;
    const RptField& f = b.fields[(size_t)id];
    if (f.row >= b.rows.size()) return;
    place(b.rows[f.row], f.col, str_pad(rpt_visible(text), f.width));
}

const RptField* free_field(const PrintBlock& b, RptFieldId id) {
    if (id < 0 || (size_t)id >= b.fields.size()) return nullptr;
    const RptField& f = b.fields[(size_t)id];
    return f.kind == RPT_FREE ? &f : nullptr;
}

// ---- output

std::vector<RptOutput*>& outputs() {
    static std::vector<RptOutput*> all;
    return all;
}

bool is_device(const RptOutput& o) { return o.to_printer && o.device; }

// Writes n bytes at from to an output file; 0 or the error.
int write_out(RptOutput& o, const char* from, size_t n) {
    if (o.fd < 0 || n == 0) return 0;
    const int e = plat_files().pwrite(o.fd, from, n, o.at);
    if (!e) o.at += n;
    return e;
}

// A failed write of gathered pages, again as a page at a time would have
// written them: each page's body, then its footer, up to the first that
// cannot be written, over whatever the failed write left. A footer that
// cannot be written does not take its page's lines with it; what comes
// after the failure is lost, as with a write of its own.
int write_page_by_page(RptOutput& o) {
    size_t from = 0;
    for (const auto& [start, end] : o.footers) {
        if (int e = write_out(o, o.pending.data() + from, start - from)) return e;
        if (int e = write_out(o, o.pending.data() + start, end - start)) return e;
        from = end;
    }
    return write_out(o, o.pending.data() + from, o.pending.size() - from);
}

// Writes what has gathered; false (with the error code set) when the write
// failed. The bytes of a failed write are dropped, as an unbuffered write
// would have lost them.
bool flush_output(RptOutput& o) {
    if (o.pending.empty()) return true;
    int e = 0;
    if (o.to_printer) {
        e = o.fd < 0 ? 0 : rpt_printer_write(o.pending);
    } else {
        e = write_out(o, o.pending.data(), o.pending.size());
        if (e && !o.footers.empty()) e = write_page_by_page(o);
    }
    o.pending.clear();
    o.footers.clear();
    if (e) {
        err_set_os(e >= 1 && e <= 18 ? e : ERR_UNKNOWN_DOS_ERROR, e);
        return false;
    }
    return true;
}

bool flush(Report& r) { return !r.out || flush_output(*r.out); }

// Gathers a block's bytes; `now` writes them out with everything before
// them. A block with a form feed goes to a device at once: the sheet it
// ends comes out of the printer while the next one is built.
bool out_block(Report& r, const PrintBlock& b, bool now = false) {
    if (g_observer && g_observer->output) {
        std::string bytes;
        rpt_append_block_bytes(b, &bytes);
        if (!bytes.empty()) g_observer->output(g_observer->ctx, bytes);
        return true;
    }
    if (r.fd < 0 || !r.out) return true;  // the printer was told to ignore its failure
    std::string& p = r.out->pending;
    size_t from = p.size();
    rpt_append_block_bytes(b, &p);
    // Gathered pages wait for the page break that writes them; only a page
    // longer than a chunk is written in the middle.
    if (now || (p.size() >= RPT_OUT_CHUNK && r.out->footers.empty())) return flush(r);
    if (is_device(*r.out) && p.find('\f', from) != std::string::npos) return flush(r);
    return true;
}

bool out_bytes(Report& r, const std::string& bytes) {
    if (g_observer && g_observer->output) {
        if (!bytes.empty()) g_observer->output(g_observer->ctx, bytes);
        return true;
    }
    if (r.fd < 0 || !r.out) return true;
    r.out->pending += bytes;
    return true;
}

// The failure dump lists the report's output among the open files.
void note_open(int fd, const std::string& path) {
    OpenFileEntry e;
    e.handle = fd;
    e.path = path;
    e.kind = OPEN_RPT;
    rt_open_add(e);
}

void open_output(Report& r) {
    rt_set_output_flush(rpt_flush_all);
    r.to_printer = true;
    r.fd = -1;
    r.out = std::make_unique<RptOutput>();
    std::string name = r.output_name ? str_trim(std::string_view(r.output_name, r.output_name_len)) : "";
    if (!name.empty()) g_last_file_title = first_text(r.header);
    if (g_observer && g_observer->output) {
        r.to_printer = name.empty();
        if (!name.empty() && g_observer->output_reset) g_observer->output_reset(g_observer->ctx);
        return;
    }
    if (!name.empty()) {
        int fd = -1;
        int e = plat_files().create(rpt_path(name).c_str(), &fd);
        if (!e) {
            r.to_printer = false;
            r.fd = fd;
            r.out->fd = fd;
            note_open(fd, rpt_path(name));
            return;
        }
        // A link planted under the report's name: nothing goes anywhere,
        // not even to the printer, and the reader of the report file is
        // told why it is not there.
        if (e == PLAT_SYMBOLIC_LINK) {
            err_set_program(plat_link_refusal(rpt_path(name)));
            r.to_printer = false;
            r.out->fd = -1;
            return;
        }
        err_set_os(e >= 1 && e <= 18 ? e : ERR_UNKNOWN_DOS_ERROR, e);
    }
    // A report that cannot have its file still gets printed.
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    r.fd = rpt_printer_attach() ? PRINTER_HANDLE : -1;
    r.attached = true;
    r.out->fd = r.fd;
    r.out->to_printer = true;
    r.out->device = rpt_printer_streams();
    if (keep) err_set_os(keep, keep_os);
}

void close_output(Report& r) {
    if (r.to_printer) {
        if (r.attached) rpt_printer_detach();
        r.attached = false;
    } else if (r.fd >= 0) {
        rt_open_remove(r.fd);
        plat_files().close(r.fd);
    }
    r.fd = -1;
    if (r.out) r.out->fd = -1;
    r.out.reset();
}

void set_line(Report& r, int v) {
    if (r.line_no) *r.line_no = (int16_t)v;
}
int line(const Report& r) { return r.line_no ? *r.line_no : 0; }

bool print_header(Report& r, bool first = false) {
    if (r.page_no) *r.page_no = (int16_t)(*r.page_no + 1);
    set_line(r, 1);
    int n = 0;
    if (r.header) {
        rpt_refresh(*r.header);
        // The first header is written at OPEN, so that an output that
        // cannot be written is known there.
        if (!out_block(r, *r.header, first)) return false;
        observe(r, *r.header, RPT_PAGE_HEADER);
        n = rpt_block_lines(*r.header);
    }
    set_line(r, n + 1);
    r.body_lines = 0;
    return true;
}

bool print_footer(Report& r) {
    if (!r.footer) return true;
    int padding = 0;
    if (r.page_length != 0 && r.body_lines <= r.page_length) padding = r.page_length - r.body_lines;
    set_line(r, line(r) + padding);
    rpt_refresh(*r.footer);
    // To a printer the page goes out before its footer: a footer that
    // cannot be written does not take the page's lines with it. A file
    // gathers pages, their footers marked, until they make a chunk.
    const bool file = r.out && r.fd >= 0 && !r.out->to_printer && !(g_observer && g_observer->output);
    if (!file && !flush(r)) return false;
    const size_t footer_start = file ? r.out->pending.size() : 0;
    out_bytes(r, "\r" + std::string((size_t)padding, '\n'));
    if (file) {
        RptOutput& o = *r.out;
        rpt_append_block_bytes(*r.footer, &o.pending);
        o.footers.emplace_back(footer_start, o.pending.size());
        if (o.pending.size() >= RPT_OUT_CHUNK && !flush_output(o)) return false;
    } else if (!out_block(r, *r.footer, true)) {
        return false;
    }
    observe(r, *r.footer, RPT_PAGE_FOOTER);
    int n = rpt_block_lines(*r.footer);
    set_line(r, line(r) + n);
    r.body_lines = (uint16_t)(padding + n + r.body_lines);
    return true;
}

void open_report(Report& r) {
    open_output(r);
    r.is_open = true;
    set_line(r, 1);
    if (r.page_no) *r.page_no = 0;
    print_header(r, true);
}

}  // namespace

// ---------------------------------------------------------------- blocks

std::string rpt_visible(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = visible(c);
    return out;
}

void rpt_block_leading(PrintBlock& b, int blank_lines) {
    b.leading_blank_lines = (uint8_t)std::clamp(blank_lines, 0, 255);
}

int rpt_row(PrintBlock& b, int advance) {
    RptRow r;
    r.advance = (uint8_t)std::clamp(advance, 0, 255);
    b.rows.push_back(r);
    return (int)b.rows.size() - 1;
}

RptFieldId rpt_text(PrintBlock& b, int row, int col, std::string_view text) {
    RptField f;
    f.kind = RPT_LITERAL;
    f.row = (uint16_t)row;
    f.col = (uint8_t)col;
    f.width = (uint8_t)std::min<size_t>(text.size(), 255);
    RptFieldId id = add_field(b, f);
    if ((size_t)row < b.rows.size()) place(b.rows[(size_t)row], col, text);
    return id;
}

RptFieldId rpt_bind_string(PrintBlock& b, int row, int col, int width, const char* var, size_t var_len) {
    RptField f;
    f.kind = RPT_BOUND;
    f.row = (uint16_t)row;
    f.col = (uint8_t)col;
    f.width = (uint8_t)std::clamp(width, 0, 255);
    f.var = bind_var_ro(VAR_STRING, var, var_len);
    return add_field(b, f);
}

RptFieldId rpt_bind_dec(PrintBlock& b, int row, int col, const Picture& pic, const Dec* var) {
    return bind(b, row, col, pic, VAR_DEC, var);
}
RptFieldId rpt_bind_long(PrintBlock& b, int row, int col, const Picture& pic, const int32_t* var) {
    return bind(b, row, col, pic, VAR_LONG, var);
}
RptFieldId rpt_bind_short(PrintBlock& b, int row, int col, const Picture& pic, const int16_t* var) {
    return bind(b, row, col, pic, VAR_SHORT, var);
}

RptFieldId rpt_free(PrintBlock& b, int row, int col, int width, const Picture* pic) {
    RptField f;
    f.kind = RPT_FREE;
    f.row = (uint16_t)row;
    f.col = (uint8_t)col;
    f.width = (uint8_t)(pic ? pic->width : std::clamp(width, 0, 255));
    f.pic = pic;
    return add_field(b, f);
}

void rpt_set_text(PrintBlock& b, RptFieldId id, std::string_view text) {
    if (!free_field(b, id)) return;
    // Assigned, not rebuilt: the text keeps its room from one line to the next.
    RptValue& v = b.fields[(size_t)id].stored;
    v.type = VAR_STRING;
    v.text.assign(text);
    store(b, id, v.text);
}

void rpt_set_dec(PrintBlock& b, RptFieldId id, Dec v) {
    const RptField* f = free_field(b, id);
    if (!f) return;
    b.fields[(size_t)id].stored.type = VAR_DEC;
    b.fields[(size_t)id].stored.dec = v;
    store(b, id, f->pic ? pic_format_dec(*f->pic, v) : dec_to_text(v));
}

void rpt_set_long(PrintBlock& b, RptFieldId id, int64_t v) {
    const RptField* f = free_field(b, id);
    if (!f) return;
    b.fields[(size_t)id].stored.type = VAR_LONG;
    b.fields[(size_t)id].stored.num = v;
    if (!f->pic)
        store(b, id, std::to_string(v));
    else if (f->pic->kind == PIC_KIND_DATE)
        store(b, id, pic_format_date((int32_t)v));
    else
        store(b, id, pic_format_long(*f->pic, v));
}

void rpt_set_real(PrintBlock& b, RptFieldId id, double v) {
    const RptField* f = free_field(b, id);
    if (!f) return;
    b.fields[(size_t)id].stored.type = VAR_REAL;
    b.fields[(size_t)id].stored.real = v;
    store(b, id, f->pic ? pic_format_double(*f->pic, v) : dec_to_text(dec_from_double(v)));
}

void rpt_field_value(const RptField& f, RptValue* out) {
    if (f.kind == RPT_FREE) {
        *out = f.stored;
        return;
    }
    RptValue& v = *out;
    v.type = VAR_NONE;
    if (f.kind != RPT_BOUND || !f.var.ptr) return;
    v.type = f.var.kind;
    const void* p = f.var.ptr;
    switch (f.var.kind) {
        case VAR_STRING:
            v.text.assign(static_cast<const char*>(p), f.var.size);
            break;
        case VAR_DEC:
            v.dec = *static_cast<const Dec*>(p);
            break;
        case VAR_LONG:
            v.num = *static_cast<const int32_t*>(p);
            break;
        case VAR_SHORT:
            v.num = *static_cast<const int16_t*>(p);
            break;
        case VAR_BYTE:
            v.num = *static_cast<const uint8_t*>(p);
            break;
        case VAR_REAL:
            v.real = *static_cast<const double*>(p);
            break;
        default:
            break;
    }
}

void rpt_set_observer(const RptObserver* o) { g_observer = o; }
const std::string& rpt_last_file_title() { return g_last_file_title; }

namespace {

// The field's place in its row, made as long as the field (cut at the
// row's limit); nullptr when it has none.
char* field_place(PrintBlock& b, const RptField& f, size_t* n) {
    if (f.row >= b.rows.size() || f.col < 1) return nullptr;
    size_t at = (size_t)f.col - 1;
    size_t w = std::min((size_t)f.width, (size_t)ROW_MAX - at);
    std::string& chars = b.rows[f.row].chars;
    if (chars.size() < at + w) chars.resize(at + w, ' ');
    *n = w;
    return chars.data() + at;
}

// Whether any of eight bytes is a control byte (below 0x20, or 0x7F).
inline bool has_control(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    const uint64_t low7 = x & ~HIGH;
    const uint64_t below_space = (low7 + (0x80 - 0x20) * ONES) ^ HIGH;  // high bit: low7 < 0x20
    const uint64_t del = ((x ^ (0x7F * ONES)) & ~HIGH) + 0x7F * ONES;   // high bit clear: low7 == 0x7F
    return ((below_space | ~del) & ~x & HIGH) != 0;                     // and the byte's own high bit clear
}

// Text from the books, as rpt_visible shows it, straight into its place:
// eight bytes at a time copied as they are when none needs showing.
void put_visible_padded(char* to, size_t n, const char* from, size_t len) {
    const size_t k = std::min(n, len);
    size_t i = 0;
    for (; i + 8 <= k; i += 8) {
        uint64_t x;
        std::memcpy(&x, from + i, 8);
        if (has_control(x)) break;
        std::memcpy(to + i, &x, 8);
    }
    for (; i < k; i++) to[i] = visible(from[i]);
    std::memset(to + k, ' ', n - k);
}

void put_padded(char* to, size_t n, const char* from, size_t len) {
    size_t k = std::min(n, len);
    std::memcpy(to, from, k);
    std::memset(to + k, ' ', n - k);
}

// Every bound field is formatted straight into its place: strings from
// the books shown as rpt_visible shows them, values through their picture
// (whose text is the picture's own characters, never a control byte).
void refresh_field(PrintBlock& b, const RptField& f) {
    size_t n = 0;
    if (f.var.kind == VAR_STRING) {
        if (char* to = field_place(b, f, &n))
            put_visible_padded(to, n, static_cast<const char*>(f.var.ptr), f.var.size);
        return;
    }
    if (!f.pic) return;
    char buf[PIC_MAX_WIDTH];
    pic_format_var_to(*f.pic, f.var, buf);
    if (char* to = field_place(b, f, &n)) put_padded(to, n, buf, f.pic->width);
}

}  // namespace

std::string rpt_field_text(const PrintBlock& b, RptFieldId id) {
    if (id < 0 || (size_t)id >= b.fields.size()) return "";
    const RptField& f = b.fields[(size_t)id];
    if (f.row >= b.rows.size()) return "";
    const std::string& chars = b.rows[f.row].chars;
    if ((size_t)f.col > chars.size()) return "";
    return chars.substr((size_t)f.col - 1, f.width);
}

void rpt_refresh(PrintBlock& b) {
    for (size_t i = 0; i < b.fields.size(); i++) {
        const RptField& f = b.fields[i];
        if (f.kind != RPT_BOUND || !f.var.ptr) continue;
        refresh_field(b, f);
    }
}

void rpt_append_block_bytes(const PrintBlock& b, std::string* out) {
    std::string& s = *out;
    if (b.leading_blank_lines > 0) s.append(b.leading_blank_lines, '\n').push_back('\r');
    for (const RptRow& r : b.rows) {
        s += r.chars;
        s.append(r.advance, '\n');
        s.push_back('\r');
    }
    s.push_back('\r');
}

std::string rpt_block_bytes(const PrintBlock& b) {
    std::string s;
    rpt_append_block_bytes(b, &s);
    return s;
}

// ---------------------------------------------------------------- outputs

RptOutput::RptOutput() { outputs().push_back(this); }

// A report its procedure left open (a print run stopped at once) still
// gets the lines it printed.
RptOutput::~RptOutput() {
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    flush_output(*this);
    // A report its procedure left open gives back its file too (CLOSE has
    // done so already for every other).
    if (fd >= 0 && !to_printer) {
        rt_open_remove(fd);
        plat_files().close(fd);
        fd = -1;
    }
    if (keep) err_set_os(keep, keep_os);
    auto& all = outputs();
    for (size_t i = 0; i < all.size(); i++)
        if (all[i] == this) {
            all.erase(all.begin() + (long)i);
            break;
        }
}

void rpt_flush_all() {
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    for (RptOutput* o : outputs()) flush_output(*o);
    if (keep)
        err_set_os(keep, keep_os);
    else
        err_clear();
}

int rpt_block_lines(const PrintBlock& b) {
    int n = b.leading_blank_lines;
    for (const RptRow& r : b.rows) n += r.advance;
    return n;
}

// ---------------------------------------------------------------- reports

Report rpt_routed(uint8_t page_length, PrintBlock* header, PrintBlock* footer) {
    Report r;
    r.output_name = REPORT_DEVICE;
    r.output_name_len = sizeof REPORT_DEVICE;
    r.page_length = page_length;
    r.header = header;
    r.footer = footer;
    r.page_no = &PAGE_NO;
    r.line_no = &LINE_NO;
    return r;
}

Report rpt_direct(uint8_t page_length, PrintBlock* header, PrintBlock* footer) {
    Report r = rpt_routed(page_length, header, footer);
    r.output_name = nullptr;
    r.output_name_len = 0;
    return r;
}

void OPEN(Report& r) {
    err_clear();
    if (r.is_open) return;
    open_report(r);
}

void PRINT(Report& r, PrintBlock& d) {
    err_clear();
    if (!r.is_open) open_report(r);
    rpt_refresh(d);
    const int n = rpt_block_lines(d);
    if (r.page_length != 0 && r.body_lines + n > r.page_length) {
        if (r.body_lines <= r.page_length && !print_footer(r)) return;
        if (!print_header(r)) return;
    }
    if (!out_block(r, d)) return;
    observe(r, d, RPT_BODY);
    set_line(r, line(r) + n);
    r.body_lines = (uint16_t)(r.body_lines + n);
}

void rpt_pre_step(RptPreStepTo to, int leading_lfs) {
    Report pre = to == RPT_TO_PRINTER ? rpt_direct(0, nullptr, nullptr) : rpt_routed(0, nullptr, nullptr);
    PrintBlock b;  // no rows: its text is the leading line feeds and the closing CR
    rpt_block_leading(b, leading_lfs);
    PRINT(pre, b);
    CLOSE(pre);
}

void CLOSE(Report& r) {
    err_clear();
    if (!r.is_open) return;
    if (print_footer(r)) flush(r);
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    close_output(r);
    r.is_open = false;
    if (keep) err_set_os(keep, keep_os);
}

#include "report_writer.h"

#include <algorithm>

#include "errors.h"
#include "files.h"
#include "fixstr.h"
#include "openfiles.h"
#include "records.h"
#include "rpt_int.h"

namespace {

constexpr int ROW_MAX = 255;
// Report::fd of a report that writes to the printer's job.
constexpr int PRINTER_HANDLE = 0;

void place(RptRow& r, int col, std::string_view text) {
    if (col < 1 || col > ROW_MAX) return;
    size_t at = (size_t)col - 1;
    size_t n = std::min(text.size(), (size_t)ROW_MAX - at);
    if (r.chars.size() < at + n) r.chars.resize(at + n, ' ');
    r.chars.replace(at, n, text.substr(0, n));
}

RptFieldId add_field(PrintBlock& b, RptField f) {
    if (f.row < b.rows.size()) place(b.rows[f.row], f.col, std::string(f.width, ' '));
    b.fields.push_back(f);
    return (RptFieldId)b.fields.size() - 1;
}

RptFieldId bind(PrintBlock& b, int row, int col, const Picture& pic, RptVarType type, const void* var) {
    RptField f;
    f.kind = RPT_BOUND;
    f.row = (uint16_t)row;
    f.col = (uint8_t)col;
    f.width = pic.width;
    f.pic = &pic;
    f.type = type;
    f.var = var;
    return add_field(b, f);
}

std::string format_bound(const RptField& f) {
    const Picture& p = *f.pic;
    switch (f.type) {
        case RPT_VAR_DEC: return pic_format_dec(p, *static_cast<const Dec*>(f.var));
        case RPT_VAR_LONG:
            if (p.kind == PIC_KIND_DATE) return pic_format_date(*static_cast<const int32_t*>(f.var));
            return pic_format_long(p, *static_cast<const int32_t*>(f.var));
        case RPT_VAR_SHORT: return pic_format_long(p, *static_cast<const int16_t*>(f.var));
        case RPT_VAR_BYTE: return pic_format_long(p, *static_cast<const uint8_t*>(f.var));
        case RPT_VAR_REAL: return pic_format_double(p, *static_cast<const double*>(f.var));
        default: return std::string(f.width, ' ');
    }
}

void store(PrintBlock& b, RptFieldId id, const std::string& text) {
    if (id < 0 || (size_t)id >= b.fields.size()) return;
    const RptField& f = b.fields[(size_t)id];
    if (f.row >= b.rows.size()) return;
    place(b.rows[f.row], f.col, str_pad(text, f.width));
}

const RptField* free_field(const PrintBlock& b, RptFieldId id) {
    if (id < 0 || (size_t)id >= b.fields.size()) return nullptr;
    const RptField& f = b.fields[(size_t)id];
    return f.kind == RPT_FREE ? &f : nullptr;
}

// ---- output

// Writes the bytes; false (with the error code set) when the write failed.
bool out_write(Report& r, const std::string& bytes) {
    if (bytes.empty()) return true;
    if (r.fd < 0) return true;  // the printer was told to ignore its failure
    int e = 0;
    if (r.to_printer) {
        e = rpt_printer_write(bytes);
    } else {
        e = plat_files().pwrite(r.fd, bytes.data(), bytes.size(), r.at);
        if (!e) r.at += bytes.size();
    }
    if (e) {
        err_set_os(e >= 1 && e <= 18 ? e : ERR_UNKNOWN_DOS_ERROR, e);
        return false;
    }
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
    r.to_printer = true;
    r.fd = -1;
    r.at = 0;
    std::string name = r.output_name ? str_trim(std::string_view(r.output_name, r.output_name_len)) : "";
    if (!name.empty()) {
        int fd = -1;
        int e = plat_files().create(rpt_path(name).c_str(), &fd);
        if (!e) {
            r.to_printer = false;
            r.fd = fd;
            note_open(fd, rpt_path(name));
            return;
        }
        err_set_os(e >= 1 && e <= 18 ? e : ERR_UNKNOWN_DOS_ERROR, e);
    }
    // A report that cannot have its file still gets printed.
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    r.fd = rpt_printer_attach() ? PRINTER_HANDLE : -1;
    r.attached = true;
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
}

void set_line(Report& r, int v) {
    if (r.line_no) *r.line_no = (int16_t)v;
}
int line(const Report& r) { return r.line_no ? *r.line_no : 0; }

bool print_header(Report& r) {
    if (r.page_no) *r.page_no = (int16_t)(*r.page_no + 1);
    set_line(r, 1);
    int n = 0;
    if (r.header) {
        rpt_refresh(*r.header);
        if (!out_write(r, rpt_block_bytes(*r.header))) return false;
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
    std::string bytes = "\r" + std::string((size_t)padding, '\n') + rpt_block_bytes(*r.footer);
    if (!out_write(r, bytes)) return false;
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
    print_header(r);
}

}  // namespace

// ---------------------------------------------------------------- blocks

void rpt_block_leading(PrintBlock& b, int blank_lines) { b.leading_blank_lines = (uint8_t)std::clamp(blank_lines, 0, 255); }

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
    f.type = RPT_VAR_STRING;
    f.var = var;
    f.var_len = (uint16_t)var_len;
    return add_field(b, f);
}

RptFieldId rpt_bind_dec(PrintBlock& b, int row, int col, const Picture& pic, const Dec* var) {
    return bind(b, row, col, pic, RPT_VAR_DEC, var);
}
RptFieldId rpt_bind_long(PrintBlock& b, int row, int col, const Picture& pic, const int32_t* var) {
    return bind(b, row, col, pic, RPT_VAR_LONG, var);
}
RptFieldId rpt_bind_short(PrintBlock& b, int row, int col, const Picture& pic, const int16_t* var) {
    return bind(b, row, col, pic, RPT_VAR_SHORT, var);
}
RptFieldId rpt_bind_byte(PrintBlock& b, int row, int col, const Picture& pic, const uint8_t* var) {
    return bind(b, row, col, pic, RPT_VAR_BYTE, var);
}
RptFieldId rpt_bind_real(PrintBlock& b, int row, int col, const Picture& pic, const double* var) {
    return bind(b, row, col, pic, RPT_VAR_REAL, var);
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
    if (free_field(b, id)) store(b, id, std::string(text));
}

void rpt_set_dec(PrintBlock& b, RptFieldId id, Dec v) {
    const RptField* f = free_field(b, id);
    if (!f) return;
    store(b, id, f->pic ? pic_format_dec(*f->pic, v) : dec_to_text(v));
}

void rpt_set_long(PrintBlock& b, RptFieldId id, int64_t v) {
    const RptField* f = free_field(b, id);
    if (!f) return;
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
    store(b, id, f->pic ? pic_format_double(*f->pic, v) : dec_to_text(dec_from_double(v)));
}

void rpt_refresh(PrintBlock& b) {
    for (size_t i = 0; i < b.fields.size(); i++) {
        const RptField& f = b.fields[i];
        if (f.kind != RPT_BOUND || !f.var) continue;
        if (f.type == RPT_VAR_STRING)
            store(b, (RptFieldId)i, std::string(static_cast<const char*>(f.var), f.var_len));
        else if (f.pic)
            store(b, (RptFieldId)i, format_bound(f));
    }
}

std::string rpt_block_bytes(const PrintBlock& b) {
    std::string s;
    if (b.leading_blank_lines > 0) s.append(b.leading_blank_lines, '\n').push_back('\r');
    for (const RptRow& r : b.rows) {
        s += r.chars;
        s.append(r.advance, '\n');
        s.push_back('\r');
    }
    s.push_back('\r');
    return s;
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
    if (!out_write(r, rpt_block_bytes(d))) return;
    set_line(r, line(r) + n);
    r.body_lines = (uint16_t)(r.body_lines + n);
}

void rpt_pre_step(RptOutput to, int leading_lfs) {
    Report pre = to == RPT_TO_PRINTER ? rpt_direct(0, nullptr, nullptr) : rpt_routed(0, nullptr, nullptr);
    PrintBlock b;  // no rows: its text is the leading line feeds and the closing CR
    rpt_block_leading(b, leading_lfs);
    PRINT(pre, b);
    CLOSE(pre);
}

void CLOSE(Report& r) {
    err_clear();
    if (!r.is_open) return;
    print_footer(r);
    int keep = err_code(), keep_os = G_LASTERROR.os_errno;
    close_output(r);
    r.is_open = false;
    if (keep) err_set_os(keep, keep_os);
}

/*
 * Draws one PDF in memory through cairo in a single font, then hands its bytes over; a separate
 * call writes such bytes to a file. pdf_doc_begin must succeed before any drawing call; the
 * drawing calls share the cairo context in doc.impl, so a font size holds until the next one is
 * set. cairo feeds its output through append_bytes into the string beside that context, and
 * pdf_doc_finish moves the string out and frees the rest through pdf_doc_discard.
 */
#include "pdf_doc.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "errors.h"
#include "files.h"
#include "printer_text.h"

namespace {

// The one face the printer has: it holds the code page 437 line-drawing
// characters. Any other face fontconfig would offer in its place could
// lack them, so a substitute is refused.
constexpr const char* PRINTER_FONT = "DejaVu Sans Mono";

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int n) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), n);
    return CAIRO_STATUS_SUCCESS;
}

// The matched pattern of the printer's face, or nullptr when the face is
// not installed.
FcPattern* match_printer_font() {
    if (!FcInit()) return nullptr;
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(PRINTER_FONT));
    if (!want) return nullptr;
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult res = FcResultNoMatch;
    // fontconfig gives the nearest font it has when the wanted one is missing, so a match proves
    // nothing until its family name is compared below. The caller owns the returned pattern;
    // family points into it and is not freed apart.
    FcPattern* got = FcFontMatch(nullptr, want, &res);
    FcPatternDestroy(want);
    if (!got) return nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(got, FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), PRINTER_FONT) != 0) {
        FcPatternDestroy(got);
        return nullptr;
    }
    return got;
}

}  // namespace

// Lives on the heap because cairo keeps the address of bytes from pdf_doc_begin until the surface
// is finished; it must not move in that time.
struct PdfDocImpl {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    FcPattern* font = nullptr;
    cairo_font_face_t* face = nullptr;
};

void pdf_paper_size(PdfPaper paper, double* width, double* height) {
    if (paper == PDF_PAPER_A4) {
        *width = 595.2756;   // 210 mm
        *height = 841.8898;  // 297 mm
    } else {
        *width = 612;
        *height = 792;
    }
}

int pdf_doc_begin(PdfPaper paper, PdfDoc* doc) {
    *doc = PdfDoc{};
    pdf_paper_size(paper, &doc->width, &doc->height);
    FcPattern* font = match_printer_font();
    if (!font) return ERR_FILE_NOT_FOUND;
    PdfDocImpl* d = new PdfDocImpl;
    d->font = font;
    doc->impl = d;
    d->surface = cairo_pdf_surface_create_for_stream(append_bytes, &d->bytes, doc->width, doc->height);
    d->cr = cairo_create(d->surface);
    d->face = cairo_ft_font_face_create_for_pattern(font);
    // cairo reports a failed create through an object in an error state, not a null pointer, so
    // each status is asked for and pdf_doc_discard can release them all.
    if (cairo_surface_status(d->surface) != CAIRO_STATUS_SUCCESS || cairo_status(d->cr) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_status(d->face) != CAIRO_STATUS_SUCCESS) {
        pdf_doc_discard(*doc);
        return ERR_INTERNAL;
    }
    cairo_set_font_face(d->cr, d->face);
    cairo_set_source_rgb(d->cr, 0, 0, 0);
    pdf_doc_font_size(*doc, 10);
    return 0;
}

void pdf_doc_font_size(PdfDoc& doc, double points) { cairo_set_font_size(doc.impl->cr, points); }

void pdf_doc_metrics(PdfDoc& doc, double* advance, double* ascent, double* descent) {
    cairo_text_extents_t te;
    cairo_text_extents(doc.impl->cr, "0", &te);
    cairo_font_extents_t fe;
    cairo_font_extents(doc.impl->cr, &fe);
    *advance = te.x_advance;
    *ascent = fe.ascent;
    *descent = fe.descent;
}

void pdf_doc_text(PdfDoc& doc, double x, double baseline, const std::string& cp437) {
    std::string utf8 = cp437_text_to_utf8(cp437);
    // Line ends and form feeds are no glyphs here: the caller placed the text.
    std::string shown;
    for (char c : utf8)
        if (c != 0x0A && c != 0x0D && c != 0x0C) shown += c;
    if (shown.empty()) return;
    cairo_move_to(doc.impl->cr, x, baseline);
    cairo_show_text(doc.impl->cr, shown.c_str());
}

void pdf_doc_rect(PdfDoc& doc, double x, double y, double w, double h, double line_width) {
    cairo_set_line_width(doc.impl->cr, line_width);
    cairo_rectangle(doc.impl->cr, x, y, w, h);
    cairo_stroke(doc.impl->cr);
}

void pdf_doc_line(PdfDoc& doc, double x1, double y1, double x2, double y2, double line_width) {
    cairo_set_line_width(doc.impl->cr, line_width);
    cairo_move_to(doc.impl->cr, x1, y1);
    cairo_line_to(doc.impl->cr, x2, y2);
    cairo_stroke(doc.impl->cr);
}

void pdf_doc_next_page(PdfDoc& doc) { cairo_show_page(doc.impl->cr); }

int pdf_doc_finish(PdfDoc& doc, std::string* pdf) {
    PdfDocImpl* d = doc.impl;
    // Emits the last page, which is why callers use pdf_doc_next_page only between pages.
    cairo_show_page(d->cr);
    cairo_status_t st = cairo_status(d->cr);
    cairo_destroy(d->cr);
    d->cr = nullptr;
    // Finishing writes the end of the PDF through append_bytes, so bytes is complete only after
    // this and must not be moved out sooner. On failure *pdf is left alone.
    cairo_surface_finish(d->surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(d->surface);
    if (st == CAIRO_STATUS_SUCCESS) *pdf = std::move(d->bytes);
    pdf_doc_discard(doc);
    return st == CAIRO_STATUS_SUCCESS ? 0 : (int)ERR_INTERNAL;
}

void pdf_doc_discard(PdfDoc& doc) {
    PdfDocImpl* d = doc.impl;
    if (!d) return;
    if (d->cr) cairo_destroy(d->cr);
    if (d->surface) cairo_surface_destroy(d->surface);
    if (d->face) cairo_font_face_destroy(d->face);
    if (d->font) FcPatternDestroy(d->font);
    // Last, since destroying an unfinished surface can still write into d->bytes.
    delete d;
    doc.impl = nullptr;
}

int pdf_write_file(const std::string& path, const std::string& pdf) {
    const PlatFiles& f = plat_files();
    int fd = -1;
    // A path the user gave (-o, a Disk copy): a link there is theirs.
    int rc = f.create_followed(path.c_str(), &fd);
    if (rc != 0) return rc;
    rc = f.pwrite(fd, pdf.data(), pdf.size(), 0);
    if (rc == 0) rc = f.fsync(fd);
    // Closes even after a failed write, but the first error is the one returned: if pwrite fails,
    // fsync is skipped and the close result ignored. A failure of any of the three removes the
    // file.
    int rc_close = f.close(fd);
    if (rc == 0) rc = rc_close;
    if (rc != 0) f.unlink(path.c_str());
    return rc;
}

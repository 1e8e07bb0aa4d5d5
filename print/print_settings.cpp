/*
 * Ties the settings file to the print configuration, the check stock and the check offsets.
 * print_settings_load reads the file into g_settings and applies the values it accepts; a refused
 * value adds a line to g_problems instead of failing the load. Changes stay in memory until
 * print_settings_save copies the current values into g_settings and writes them. Offsets have no
 * variable of their own: they live as text in g_settings and are parsed at each lookup.
 */
#include "print_settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

Settings g_settings;
CheckStock g_stock = STOCK_CONTINUOUS;
std::string g_problems;

// Built from the destination's text form, so each printer has its own offsets; changing what
// print_dest_text returns would orphan the saved ones.
std::string offset_key(const PrintDest& d) { return "checks.offset." + settings_key_escape(print_dest_text(d)); }

void problem(const std::string& key, const std::string& why) {
    g_problems += g_settings.path + " line " + std::to_string(settings_line_of(g_settings, key)) + ": " + why + "\n";
}

bool parse_offsets(const std::string& v, CheckOffsets* off) {
    double x = 0, y = 0;
    char rest = 0;
    // The third conversion catches trailing text: "1.5 -2" yields 2, "1.5 -2 pt" yields 3 and
    // "1.5" yields 1, so only exactly two numbers pass.
    if (std::sscanf(v.c_str(), " %lf %lf %c", &x, &y, &rest) != 2) return false;
    if (x < -216 || x > 216 || y < -216 || y > 216) return false;  // more than 3 inches is no calibration
    *off = {x, y};
    return true;
}

std::string offsets_text(CheckOffsets off) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f", off.x, off.y);
    return buf;
}

}  // namespace

void print_settings_startup() {
    const std::string path = settings_default_path();
    // A failed load is only reported; the program goes on.
    if (int rc = print_settings_load(path); rc != 0)
        std::fprintf(stderr, "cashwright: %s cannot be read (error %d); the printer settings are the defaults\n",
                     path.c_str(), rc);
    std::fputs(print_settings_problems().c_str(), stderr);
}

Settings& print_settings() { return g_settings; }
std::string print_settings_problems() { return g_problems; }
CheckStock print_check_stock() { return g_stock; }
void print_set_check_stock(CheckStock stock) { g_stock = stock; }

int print_settings_load(const std::string& path) {
    g_problems.clear();
    PrintConfig& c = print_config();
    // Set before the load, so a missing key or an unreadable file still leaves a usable paper
    // size.
    c.paper = pdf_paper_default();
    int rc = settings_load(path, &g_settings);
    if (rc != 0) return rc;
    for (const SettingsProblem& p : g_settings.problems)
        g_problems += path + " line " + std::to_string(p.line) + ": " + p.text + "\n";
    std::string v, why;
    if (settings_get(g_settings, "printer", &v)) {
        PrintDest d;
        if (print_dest_parse(v, &d, &why)) {
            c.dest = d;
            c.dest_given = true;
        } else {
            problem("printer", why);
        }
    }
    if (settings_get(g_settings, "paper", &v) && !pdf_paper_from_name(v, &c.paper))
        problem("paper", "paper is letter or a4, not \"" + v + "\"");
    if (settings_get(g_settings, "cups.format", &v)) {
        if (v == "pdf" || v == "text")
            c.cups_pdf = v == "pdf";
        else
            problem("cups.format", "cups.format is text or pdf, not \"" + v + "\"");
    }
    if (settings_get(g_settings, "checks.layout", &v) && !check_stock_from_name(v, &g_stock))
        problem("checks.layout", "checks.layout is continuous, top, middle, bottom or three, not \"" + v + "\"");
    // Only checks the offsets, so that bad ones are reported at load time; the parsed values are
    // dropped, and print_offsets_for parses again.
    for (const std::string& key : settings_keys(g_settings)) {
        CheckOffsets off;
        if (key.rfind("checks.offset.", 0) == 0 && settings_get(g_settings, key, &v) && !parse_offsets(v, &off))
            problem(key, std::string(key).append(" is two numbers of points, not \"").append(v).append("\""));
    }
    return 0;
}

CheckOffsets print_offsets_for(const PrintDest& dest) {
    CheckOffsets off;
    std::string v;
    // A missing or malformed entry both give the default offsets, without a message here.
    if (settings_get(g_settings, offset_key(dest), &v) && parse_offsets(v, &off)) return off;
    return CheckOffsets{};
}

void print_set_offsets(const PrintDest& dest, CheckOffsets off) {
    settings_set(g_settings, offset_key(dest), offsets_text(off));
}

int print_settings_save() {
    const PrintConfig& c = print_config();
    // Without a chosen destination the key is left alone, so the caller's default file is not
    // saved as the user's choice.
    if (c.dest_given) settings_set(g_settings, "printer", print_dest_text(c.dest));
    settings_set(g_settings, "paper", pdf_paper_name(c.paper));
    settings_set(g_settings, "cups.format", c.cups_pdf ? "pdf" : "text");
    settings_set(g_settings, "checks.layout", check_stock_name(g_stock));
    if (g_settings.path.empty()) g_settings.path = settings_default_path();
    return settings_save(g_settings);
}

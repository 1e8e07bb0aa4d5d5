#include "dump.h"

#include <cstdio>

#include "files.h"
#include "sysinfo.h"

namespace {

std::string g_dir;

const char* kind_name(OpenKind k) {
    switch (k) {
        case OPEN_FILE:
            return "FILE";
        case OPEN_KEY:
            return "KEY";
        case OPEN_INDX:
            return "INDX";
        case OPEN_MEMO:
            return "MEMO";
        case OPEN_DOS:
            return "DOS";
        case OPEN_RPT:
            return "RPT";
        default:
            return "OTHR";
    }
}

void append(const std::string& text) {
    // Opened, appended and closed each time, so what was written survives
    // a failure later on; a failure here is ignored. A block that does not
    // fit (a full disk) is taken back whole: the dump keeps only complete
    // blocks, and a dump made for it alone is removed again.
    const PlatFiles& pf = plat_files();
    const std::string path = rt_dump_path();
    int fd = -1;
    bool made = false;
    if (pf.open(path.c_str(), PLAT_OPEN_RDWR, &fd) != 0) {
        if (pf.create(path.c_str(), &fd) != 0) return;
        made = true;
    }
    uint64_t size = 0;
    if (pf.fsize(fd, &size) == 0 && pf.pwrite(fd, text.data(), text.size(), size) != 0) {
        pf.ftruncate(fd, size);
        if (made) {
            pf.close(fd);
            pf.unlink(path.c_str());
            return;
        }
    }
    pf.close(fd);
}

}  // namespace

void rt_dump_set_dir(const std::string& dir) { g_dir = dir; }

std::string rt_dump_path() {
    if (g_dir.empty()) return DUMP_FILE_NAME;
    std::string d = g_dir;
    if (d.back() != '/') d += '/';
    return d + DUMP_FILE_NAME;
}

const char* rt_machine_type(unsigned model_byte) {
    switch (model_byte & 0xFF) {
        case 0xFC:
            return "PC-AT";
        case 0xFD:
            return "PC-JR";
        case 0xFE:
            return "PC-XT";
        case 0xFF:
            return "PC";
        default:
            return "IBM comp(?)";
    }
}

std::string rt_dump_file_line(int entry_no, const OpenFileEntry& e) {
    char s1 = ' ', s2 = ' ', s3 = ' ';
    if (e.kind == OPEN_FILE) {
        s1 = !e.is_open ? 'C' : (e.shared ? 'S' : 'O');
        s2 = e.locked ? 'L' : ' ';
        s3 = e.read_only ? 'R' : ' ';
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "%3d: %02X %4.4s %c%c%c %-.78s", entry_no, (unsigned)(e.handle & 0xFF),
                  kind_name(e.kind), s1, s2, s3, e.path.c_str());
    std::string line = buf;
    if (line.size() > 3) line[3] = '|';
    size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
    return line;
}

std::string rt_dump_system_section(const DumpSystem& sys, const std::vector<OpenFileEntry>& files) {
    char buf[128];
    std::string out;
    std::snprintf(buf, sizeof buf, "Computer  :%s 80%u %s", rt_machine_type(sys.model_byte), sys.cpu,
                  sys.coprocessor ? "8087" : "");
    out += buf;
    out += "\r\n";
    std::snprintf(buf, sizeof buf, "Oper. Sys.:%u.%u", sys.os_major, sys.os_minor);
    out += buf;
    out += "\r\n";
    if (!files.empty()) {
        out += "Open Files:\r\n";
        for (size_t i = 0; i < files.size(); i++) out += rt_dump_file_line((int)i + 1, files[i]) + "\r\n";
    }
    out += "-------------------\r\n";
    return out;
}

DumpSystem rt_dump_host_system() {
    // No BIOS to ask: an x86 host is an AT-class machine (model byte 0xFC)
    // whose processor passes every test up to the 80386 and always has a
    // numeric coprocessor; the system version is the kernel's major.minor.
    HostInfo h = plat_host_info();
    DumpSystem s;
    s.model_byte = h.x86 ? 0xFC : 0x00;
    s.cpu = 386;
    s.coprocessor = true;
    s.os_major = h.os_major;
    s.os_minor = h.os_minor;
    return s;
}

void rt_dump_write(const std::string& report) {
    // One write for the block, so a disk that is full takes none of it.
    append(report + rt_dump_system_section(rt_dump_host_system(), G_OPEN_FILES));
}

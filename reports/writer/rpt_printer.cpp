#include "rpt_int.h"

#include "critical.h"
#include "datafile.h"
#include "fatal.h"
#include "fixstr.h"
#include "printer.h"

std::string rpt_path(const std::string& name) {
    std::string n = str_trim(name);
    const std::string& dir = df_data_dir();
    if (n.empty() || n[0] == '/' || dir.empty()) return n;
    return dir.back() == '/' ? dir + n : dir + "/" + n;
}

std::string rpt_printer_file() {
    const std::string& p = plat_printer_path();
    return p.empty() ? rpt_path("PRINTER.TXT") : p;
}

void rpt_printer_open(int* fd) {
    for (;;) {
        if (plat_printer_open(rpt_printer_file(), fd) == 0) return;
        CritError e;
        e.is_disk = false;
        e.kind = CRIT_NOT_READY;
        switch (plat_critical_error(e)) {
            case CRIT_RETRY: continue;
            case CRIT_IGNORE: *fd = -1; return;
            case CRIT_ABORT: rt_exit(0);
        }
    }
}

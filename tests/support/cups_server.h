// A CUPS scheduler of the test's own: configuration, spool and socket in a
// scratch directory, one queue whose device is a file there. Clients in
// this process reach it through CUPS_SERVER. Never the machine's CUPS.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tempdir.h"
#include "tools.h"

struct CupsServer {
    std::filesystem::path dir;
    pid_t pid = -1;
    std::string error;  // why it did not start

    // The scheduler and its administration commands, or a failure naming
    // the package that is missing.
    static bool available() {
        return require_tool("/usr/sbin/cupsd", "cups-daemon") && require_tool("/usr/sbin/lpadmin", "cups-client") &&
               require_tool("/usr/lib/cups/filter/pdftopdf", "cups-filters");
    }

    bool start() {
        dir = cw_make_temp_dir("cw_cups");
        chmod(dir.c_str(), 0755);
        for (const char* d : {"spool", "cache", "state", "log", "out"}) std::filesystem::create_directory(dir / d);
        chmod((dir / "log").c_str(), 0777);
        chmod((dir / "out").c_str(), 0777);
        const std::string D = dir.string();
        std::ofstream(dir / "cupsd.conf") << "Listen " << D << "/cups.sock\nLogLevel info\nPreserveJobFiles Yes\n"
                                          << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                          << "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                                          // Every operation open to the test's own user, root or not: the
                                          // built-in policy keeps adding queues to the system group.
                                          << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
        std::ofstream(dir / "cups-files.conf") << "FileDevice Yes\nRequestRoot " << D << "/spool\nCacheDir " << D
                                               << "/cache\nStateDir " << D << "/state\nServerRoot " << D << "\nTempDir "
                                               << D << "/spool\nSystemGroup root\nErrorLog " << D << "/log/error_log\n";
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // A test run under faketime fakes the program's clock, not the
            // scheduler's: it times its jobs by the real one.
            unsetenv("LD_PRELOAD");
            unsetenv("FAKETIME");
            unsetenv("FAKETIME_SHARED");
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (D + "/cupsd.conf").c_str(), "-s",
                  (D + "/cups-files.conf").c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(dir / "cups.sock"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(dir / "cups.sock")) {
            error = "cupsd did not open its socket";
            return false;
        }
        setenv("CUPS_SERVER", (D + "/cups.sock").c_str(), 1);
        return true;
    }

    // A queue printing PDF into out/NAME.
    bool add_queue(const std::string& name) {
        return run("lpadmin -p " + name + " -E -v file://" + (dir / "out" / name).string() +
                   " -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd");
    }
    bool run(const std::string& command) {
        // The administration commands live in /usr/sbin, which a user's PATH
        // often leaves out.
        std::string cmd = "env -u LD_PRELOAD -u FAKETIME -u FAKETIME_SHARED PATH=/usr/sbin:/sbin:$PATH CUPS_SERVER='" +
                          (dir / "cups.sock").string() + "' " + command + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    // What arrived at the queue's file: the PDF cut out of its PJL wrapping.
    std::string printed_pdf(const std::string& name, int wait_ms = 15000) {
        std::filesystem::path p = dir / "out" / name;
        std::string pdf;
        for (int waited = 0; waited <= wait_ms; waited += 100) {
            std::ifstream in(p, std::ios::binary);
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            size_t b = all.find("%PDF"), e = all.rfind("%%EOF");
            if (b != std::string::npos && e != std::string::npos && e > b) return all.substr(b, e + 5 - b);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return pdf;
    }

    // The document of job `id` as the server received it (kept in its spool).
    std::string received_document(int id) {
        char name[32];
        std::snprintf(name, sizeof name, "d%05d-001", id);
        std::ifstream in(dir / "spool" / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    ~CupsServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
        }
        unsetenv("CUPS_SERVER");
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
};

// `cashwright --rebuild-keys` as a user runs it, on a generated set of
// 99,999 register entries over three banks, against its floor: a process
// that reads each data file once per key (cw_rebuild_floor), measured in
// the same rounds.
//
//   cw_rebuild_bench [DIR] [RUNS]   (DIR defaults to a fresh directory
//                                    under /tmp, RUNS to 7)
//
// Both sides are whole processes, started the same way, their standard
// output thrown away; a round runs each once, which goes first alternating
// from round to round. Each side is the median of RUNS rounds of the
// wall-clock time from the start of the process to its end (what the user
// waits for: the rebuild sorts a large file's keys side by side), and of
// the CPU time (user + system) the process used:
//
//   workload=rebuild_keys_99k cmd_s=X floor_s=Y ratio=X/Y cmd_cpu_s=A floor_cpu_s=B cpu_ratio=A/B
//
// CW_BENCH_BINARY names another build of the program to run instead (a
// build from before a change, for a paired comparison). With CW_BENCH_KEEP set the directory stays (the key files of
// the last rebuild in it); with CW_BENCH_REUSE as well, a later run takes the books it finds there instead of writing
// them.
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "bookgen.h"
#include "datafile.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;

struct Took {
    double wall = 0, cpu = 0;
};

// One run of the program with these arguments, its output to /dev/null.
Took run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double t = bench_now();
    // Without a copy of the benchmark's own memory: a fork would charge
    // both sides the copy of its page tables, and the shorter side more.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) die("cannot open /dev/null");
    const pid_t pid = vfork();
    if (pid < 0) die("cannot start " + args[0]);
    if (pid == 0) {
        if (dup2(null, 1) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(null);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die(args[0] + " failed");
    Took took;
    took.wall = bench_now() - t;
    took.cpu =
        (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    g_bench_name = "cw_rebuild_bench";
    const std::string dir = argc > 1 ? argv[1] : (fs::temp_directory_path() / "cw_rebuild_bench").string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const bool reuse = getenv("CW_BENCH_REUSE") && fs::exists(dir + "/REGISTER.DAT");
    if (!reuse) fs::remove_all(dir);
    fs::create_directories(dir);
    df_set_data_dir(dir + "/");
    if (!reuse) {
        std::string where;
        if (bg_write(bg_generate(BgSpec{}), &where)) die("writing the books: " + where);
    }
    const char* binary = getenv("CW_BENCH_BINARY") ? getenv("CW_BENCH_BINARY") : CW_BINARY;
    const std::vector<std::string> command = {binary, "--data-dir", dir, "--rebuild-keys"};
    std::vector<std::string> floor = {CW_REBUILD_FLOOR};
    for (DataFile* f : DATA_FILES) floor.push_back(df_file_path(*f->decl));

    std::vector<double> cmd_wall, cmd_cpu, floor_wall, floor_cpu;
    for (int i = 0; i < runs; i++) {
        Took c, f;
        if (i % 2 == 0) {
            c = run(command);
            f = run(floor);
        } else {
            f = run(floor);
            c = run(command);
        }
        cmd_wall.push_back(c.wall);
        cmd_cpu.push_back(c.cpu);
        floor_wall.push_back(f.wall);
        floor_cpu.push_back(f.cpu);
    }
    const double cw = median(cmd_wall), fw = median(floor_wall), cc = median(cmd_cpu), fc = median(floor_cpu);
    std::printf(
        "workload=rebuild_keys_99k cmd_s=%.4f floor_s=%.4f ratio=%.3f cmd_cpu_s=%.4f floor_cpu_s=%.4f cpu_ratio=%.3f\n",
        cw, fw, cw / fw, cc, fc, fc > 0 ? cc / fc : 0.0);
    if (!getenv("CW_BENCH_KEEP")) fs::remove_all(dir);
    return 0;
}

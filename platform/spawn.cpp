/*
 * Runs a shell command that the program feeds through a pipe. plat_spawn_shell() fills a PlatChild
 * with the process id, the pipe's write end and a scratch file for output. After a successful
 * start, plat_spawn_finish() or plat_spawn_kill() must follow to close the descriptors and reap
 * the process.
 */
#include "spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include "files.h"

namespace {

int scratch_file() {
    const char* dir = getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/cashwright-cmd-XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The open file lives on without a name and vanishes when its last descriptor closes.
    unlink(tmpl.c_str());
    return fd;
}

void close_fd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

}  // namespace

void plat_ignore_broken_pipes() {
    static bool done = false;
    if (!done) signal(SIGPIPE, SIG_IGN);
    done = true;
}

int plat_spawn_shell(const std::string& command, PlatChild* child) {
    *child = PlatChild{};
    plat_ignore_broken_pipes();
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return plat_dos_error(errno);
    int out = scratch_file();
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        ::close(p[0]);
        ::close(p[1]);
        if (out >= 0) ::close(out);
        return plat_dos_error(e);
    }
    if (pid == 0) {
        // The copies made by dup2() survive exec, while the close-on-exec originals do not. A
        // write end left open in the command would keep its input from ever ending.
        dup2(p[0], 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // An ignored signal stays ignored across exec, so the command gets the default back.
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    ::close(p[0]);
    fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
    child->pid = pid;
    child->input = p[1];
    child->errors = out;
    return 0;
}

int plat_spawn_finish(PlatChild* child, int* status, std::string* said) {
    *status = -1;
    said->clear();
    // Must come before the wait: a command that reads to end of input would otherwise never exit.
    close_fd(&child->input);
    int ws = 0;
    while (waitpid(child->pid, &ws, 0) < 0) {
        if (errno != EINTR) {
            close_fd(&child->errors);
            return plat_dos_error(errno);
        }
    }
    child->pid = -1;
    *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    if (child->errors >= 0) {
        char buf[256];
        ssize_t n = pread(child->errors, buf, sizeof buf, 0);
        if (n > 0) {
            said->assign(buf, (size_t)n);
            // Without a newline find() gives npos, min() turns it into size(), and nothing is
            // erased.
            said->erase(std::min(said->find('\n'), said->size()));
        }
    }
    close_fd(&child->errors);
    return 0;
}

void plat_spawn_kill(PlatChild* child) {
    close_fd(&child->input);
    if (child->pid > 0) {
        kill(child->pid, SIGTERM);
        int ws = 0;
        while (waitpid(child->pid, &ws, 0) < 0 && errno == EINTR) {
        }
    }
    child->pid = -1;
    close_fd(&child->errors);
}

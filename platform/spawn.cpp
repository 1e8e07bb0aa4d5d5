/*
 * Runs a command under /bin/sh with a pipe as its input and a nameless scratch file for both
 * outputs. After plat_spawn_shell the caller writes to child->input, which does not block, then
 * calls plat_spawn_finish for the result or plat_spawn_kill to give up. Either one closes the
 * descriptors and sets the fields to -1.
 */
#include "spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "files.h"

namespace {

int scratch_file() {
    const char* dir = getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/cashwright-cmd-XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The file loses its name at once but lives while a descriptor is open, so nothing is left to
    // tidy up.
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
    // Without O_CLOEXEC the command would hold a write end of its own input and never see it end.
    // The dup2 copies below do not carry the flag.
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
        // A group of its own, so that ending the command ends what its
        // shell started too.
        setpgid(0, 0);
        dup2(p[0], 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // An ignored signal stays ignored across exec, so the default is put back for the command.
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Set on both sides, so the group exists whichever process runs first.
    setpgid(pid, pid);
    ::close(p[0]);
    fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
    child->pid = pid;
    child->input = p[1];
    child->errors = out;
    return 0;
}

int plat_spawn_finish(PlatChild* child, int wait_ms, PlatChildEnd* end) {
    *end = PlatChildEnd{};
    using Clock = std::chrono::steady_clock;
    auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
    // No real count is -1, so the first look at unread bytes starts the time afresh.
    int waiting = -1;  // bytes still in the command's input
    int ws = 0;
    for (;;) {
        pid_t done = waitpid(child->pid, &ws, WNOHANG);
        if (done < 0 && errno != EINTR) {
            const int e = errno;
            plat_spawn_kill(child);
            return plat_dos_error(e);
        }
        int left = 0;
        if (child->input >= 0 && ioctl(child->input, FIONREAD, &left) != 0) left = 0;
        if (done == child->pid) {
            end->unread = (size_t)left;
            break;
        }
        if (child->input >= 0 && left == 0) {
            // All read: the end of the input tells the command the job is whole.
            close_fd(&child->input);
            until = Clock::now() + std::chrono::milliseconds(wait_ms);
        } else if (left != waiting) {
            // Progress restarts the time: going from 300 bytes left to 200 does, staying at 200
            // for wait_ms is a stall.
            waiting = left;
            until = Clock::now() + std::chrono::milliseconds(wait_ms);
        }
        if (Clock::now() >= until) {
            end->stalled = true;
            end->read_all = child->input < 0;
            plat_spawn_kill(child);
            return 0;
        }
        plat_sleep_ms(10);
    }
    close_fd(&child->input);
    child->pid = -1;
    // Exit code 3 gives 3; an end by signal 9 gives 137.
    end->status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    if (child->errors >= 0) {
        char buf[256];
        // Read at offset 0, as the command's writes moved the offset it shares with this
        // descriptor.
        ssize_t n = pread(child->errors, buf, sizeof buf, 0);
        if (n > 0) {
            end->said.assign(buf, (size_t)n);
            end->said.erase(std::min(end->said.find('\n'), end->said.size()));
        }
    }
    close_fd(&child->errors);
    return 0;
}

void plat_spawn_kill(PlatChild* child) {
    close_fd(&child->input);
    if (child->pid > 0) {
        // A negative pid addresses the whole group.
        kill(-child->pid, SIGTERM);
        kill(child->pid, SIGTERM);
        // A command that ignores the request is not waited for long.
        int ws = 0;
        pid_t done = 0;
        // At most 100 pauses of 10 ms, about a second.
        for (int i = 0; i < 100 && (done = waitpid(child->pid, &ws, WNOHANG)) == 0; i++) plat_sleep_ms(10);
        if (done == 0) {
            kill(-child->pid, SIGKILL);
            kill(child->pid, SIGKILL);
            while (waitpid(child->pid, &ws, 0) < 0 && errno == EINTR) {
            }
        }
        // What the shell started may outlive it; the group is ended too.
        kill(-child->pid, SIGKILL);
    }
    child->pid = -1;
    close_fd(&child->errors);
}

// An advisory lock of a directory, held by an open descriptor of it: gone
// with the descriptor, so a program that is killed leaves nothing behind.
// Shared for readers, exclusive for the one that changes what is in it.
#pragma once

// The lock's descriptor of dir ("" the current directory). 0, or the
// file services' code.
int plat_dir_lock_open(const char* dir, int* fd);
// Takes the lock (exclusive or shared), trying for at most wait_ms (0: once,
// not waiting). 0, or PLAT_LOCK_HELD when another holder kept it.
constexpr int PLAT_LOCK_HELD = 33;
int plat_dir_lock(int fd, bool exclusive, int wait_ms);
void plat_dir_unlock(int fd);
void plat_dir_lock_close(int fd);

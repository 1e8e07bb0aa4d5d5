// The floor of a key rebuild as a user runs it: a process that reads each
// data file named on its command line from its first record to its end once
// per key the file's header declares, in pieces of 1 MiB, looking at every
// slot's status byte. It prints how many live slots it saw, so that no read
// can be left out.
//
//   cw_rebuild_floor FILE.DAT...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "df_codec.h"

namespace {

bool read_at(int fd, uint8_t* to, size_t n, uint64_t off) {
    while (n > 0) {
        const ssize_t got = pread(fd, to, n, (off_t)off);
        if (got <= 0) return false;
        to += got;
        n -= (size_t)got;
        off += (uint64_t)got;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint8_t> buf(1u << 20);
    long live = 0;
    for (int a = 1; a < argc; a++) {
        const int fd = open(argv[a], O_RDONLY | O_CLOEXEC);
        uint8_t hb[DF_HEADER_SIZE];
        if (fd < 0 || !read_at(fd, hb, sizeof hb, 0)) {
            std::fprintf(stderr, "cw_rebuild_floor: cannot read %s\n", argv[a]);
            return 1;
        }
        DfHeader h;
        df_header_unpack(hb, &h);
        const uint64_t end = h.first_offset + (uint64_t)h.n_slots * h.rec_length;
        const size_t piece = buf.size() / h.rec_length * h.rec_length;
        for (int k = 0; k < h.n_keys; k++)
            for (uint64_t off = h.first_offset; off < end; off += piece) {
                const size_t n = (size_t)std::min<uint64_t>(piece, end - off);
                if (!read_at(fd, buf.data(), n, off)) {
                    std::fprintf(stderr, "cw_rebuild_floor: short read of %s\n", argv[a]);
                    return 1;
                }
                for (size_t i = 0; i < n; i += h.rec_length) live += (buf[i] & DF_STATUS_DELETED) ? 0 : 1;
            }
        close(fd);
    }
    std::printf("%ld live slots read\n", live);
    return 0;
}

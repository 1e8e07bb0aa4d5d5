// The archive of a backup: a tar (pax) stream compressed with zstd, through
// libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "backup.h"
#include "records.h"

namespace {

// No file of the books comes near this; an entry claiming more is damage.
constexpr int64_t MAX_ENTRY_BYTES = int64_t(1) << 31;

// Besides the data file names, only settings and MANIFEST pass. The reader refuses the whole
// archive when this says false, so a new kind of entry has to be admitted here or every backup
// holding it fails its read back.
bool is_backup_entry_name(const std::string& name) {
    if (name == "settings" || name == "MANIFEST") return true;
    for (DataFile* f : DATA_FILES)
        if (name == f->decl->name) return true;
    return false;
}

// The library can have no text for a failure, and building a string from a null pointer is
// undefined, hence the fallback.
std::string archive_error(archive* a, const char* what) {
    const char* text = archive_error_string(a);
    return std::string(what) + ": " + (text ? text : "archive error");
}

int sync_path(const std::string& path, bool directory) {
    // fsync works on a descriptor opened for reading, and a directory cannot be opened for writing
    // at all.
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return errno;
    const int e = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

// "books.tar.zst" gives ".", "/books.tar.zst" gives "/", and "/srv/b/books.tar.zst" gives
// "/srv/b".
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_stream(const std::string& path, const BackupContents& c, std::string* why) {
    archive* a = archive_write_new();
    // The format and the filter must be set before the file is opened; the first step that fails
    // stops the chain, and its message is the one reported.
    bool ok = archive_write_set_format_pax_restricted(a) == ARCHIVE_OK &&
              archive_write_add_filter_zstd(a) == ARCHIVE_OK &&
              archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    if (!ok) *why = archive_error(a, path.c_str());
    const time_t now = backup_now();
    for (size_t i = 0; ok && i < c.entries.size(); i++) {
        const BackupEntry& e = c.entries[i];
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_size(entry, (la_int64_t)e.bytes.size());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0600);
        archive_entry_set_mtime(entry, now, 0);
        // A tar header states the size before the data, so the size is set above and a short write
        // counts as a failure.
        ok = archive_write_header(a, entry) == ARCHIVE_OK &&
             archive_write_data(a, e.bytes.data(), e.bytes.size()) == (la_ssize_t)e.bytes.size();
        if (!ok) *why = archive_error(a, path.c_str());
        archive_entry_free(entry);
    }
    // Closing flushes what the compressor still holds, so a full disk may show only here. The
    // close runs even after an earlier failure, but then the first reason is kept.
    if (archive_write_close(a) != ARCHIVE_OK && ok) {
        *why = archive_error(a, path.c_str());
        ok = false;
    }
    archive_write_free(a);
    return ok;
}

// Order matters: the same entries in another sequence count as different. The writer and the
// reader both keep the sequence of the vector, so an intact archive compares equal.
bool same_contents(const BackupContents& a, const BackupContents& b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); i++)
        if (a.entries[i].name != b.entries[i].name || a.entries[i].bytes != b.entries[i].bytes) return false;
    return true;
}

}  // namespace

// Entries are appended to c as they are read, so after a false return c may hold part of the
// archive and must not be used.
bool backup_read_archive(const std::string& path, BackupContents* c, std::string* why) {
    *c = BackupContents{};
    archive* a = archive_read_new();
    archive_read_support_filter_zstd(a);
    archive_read_support_format_tar(a);
    bool ok = archive_read_open_filename(a, path.c_str(), 1 << 16) == ARCHIVE_OK;
    if (!ok) *why = archive_error(a, path.c_str());
    std::set<std::string> seen;
    archive_entry* entry = nullptr;
    while (ok) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) {
            *why = archive_error(a, path.c_str());
            ok = false;
            break;
        }
        const char* name = archive_entry_pathname(entry);
        const std::string n = name ? name : "";
        // All of this is tested before any data is read. insert comes after the name test and
        // yields false for a name already seen, so a second REGISTER.DAT refuses the archive. A
        // size of exactly 2147483648 bytes still passes.
        if (archive_entry_filetype(entry) != AE_IFREG || !is_backup_entry_name(n) || !seen.insert(n).second ||
            archive_entry_size(entry) > MAX_ENTRY_BYTES) {
            *why = path + ": not a backup of the books (an unexpected entry)";
            ok = false;
            break;
        }
        BackupEntry e{n, {}};
        char buf[1 << 16];
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buf, sizeof buf);
            if (got == 0) break;
            // The limit is applied again to the bytes really delivered, before they are appended,
            // so memory use does not depend on the size the header states.
            if (got < 0 || (int64_t)e.bytes.size() + got > MAX_ENTRY_BYTES) {
                *why = archive_error(a, path.c_str());
                ok = false;
                break;
            }
            e.bytes.append(buf, (size_t)got);
        }
        if (ok) c->entries.push_back(std::move(e));
    }
    archive_read_free(a);
    if (ok) {
        // Only the data files are required; an archive without settings or MANIFEST is still
        // accepted.
        for (DataFile* f : DATA_FILES)
            if (!seen.count(f->decl->name)) {
                *why = path + ": " + f->decl->name + " is missing from the backup";
                return false;
            }
    }
    return ok;
}

// The temporary file lies in the same folder as path, so the final rename stays within one file
// system and replaces an older archive in one step. Until then any failure removes only the
// temporary file.
bool backup_write_archive(const std::string& path, const BackupContents& c, std::string* why) {
    const std::string tmp = path + ".tmp";
    bool ok = write_stream(tmp, c, why);
    if (ok) {
        // The contents must be on the disk before the rename, or a power cut could leave the final
        // name on an incomplete file.
        if (const int e = sync_path(tmp, false); e) {
            *why = tmp + ": " + std::strerror(e);
            ok = false;
        }
    }
    // What is on the disk counts, not what was handed to the library.
    if (ok) {
        BackupContents back;
        if (!backup_read_archive(tmp, &back, why)) {
            *why = "read back: " + *why;
            ok = false;
        } else if (!same_contents(back, c)) {
            *why = tmp + ": read back, the archive differs from the books";
            ok = false;
        }
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        *why = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(tmp.c_str());
        return false;
    }
    // This makes the rename itself durable. The archive already stands under its final name, so
    // the result does not change the answer.
    sync_path(folder_of(path), true);
    return true;
}

// Taking a backup of the open books, and putting one back.
#include "backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "books.h"
#include "fixstr.h"
#include "records.h"
#include "settings.h"
#include "snapshot.h"

namespace {

// Whether this file exists decides what an interrupted restore becomes: with it the staged files
// go into place, without it they are deleted.
constexpr const char* RESTORE_MARK = "RESTORE.PENDING";
// Appended to the full name, as in REGISTER.DAT.restore, which keeps the staged file in the same
// directory so that a plain rename can put it in place.
constexpr const char* STAGED = ".restore";

std::string in_dir(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// missing is set only when the file does not exist, so a caller can tell an optional file that is
// absent from one that cannot be read. O_NOFOLLOW makes a symbolic link in the last part of the
// path an error.
bool read_whole(const std::string& path, std::string* bytes, bool* missing) {
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    bytes->clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0) {
            // A signal that arrives before any byte was read is no failure; the read is simply
            // tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        bytes->append(buf, (size_t)got);
    }
    ::close(fd);
    return true;
}

int sync_dir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int e = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

// A file written whole and synced, mode as given. 0 or errno.
int write_synced(const std::string& path, const std::string& bytes, mode_t mode) {
    // The mode counts only when the file is created here, and the umask still applies to it; a
    // file that already exists is emptied and keeps its own mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return errno;
    size_t done = 0;
    // write may take less than it was given: of 100000 bytes it might take 65536, and the next
    // round then offers the remaining 34464.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so EIO stands in for it; otherwise the
            // loop could spin or report success.
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            return e;
        }
        done += (size_t)n;
    }
    const int e = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

// Text of the books in the manifest: one line of printable ASCII (a byte
// past it could be a terminal's control in another character set).
std::string manifest_text(const std::string& s) {
    std::string out;
    // A two-byte UTF-8 letter becomes two question marks. A tab is replaced too, which keeps it
    // free to separate name and balance in the bank lines.
    for (unsigned char c : s) out += (c < 0x20 || c >= 0x7f) ? '?' : (char)c;
    return out;
}

std::string local_stamp(time_t t, const char* format) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// The text is line based: a fixed first line, then a keyword, a space and the value.
// backup_summary parses exactly this, so the two must change together.
std::string manifest(BackupKind kind) {
    std::ostringstream m;
    m << "cashwright backup\n";
    m << "made " << local_stamp(backup_now(), "%Y-%m-%d %H:%M:%S") << "\n";
    m << "kind " << backup_kind_name(kind) << "\n";
    Books books;
    std::string why;
    // Books whose keys cannot be read through (a file the check could not
    // open, keys that disagree) are still backed up whole; only the
    // summary is missing then.
    bool readable = true;
    // Once one data file is not open or has stale keys, the short circuit skips the test for the
    // rest.
    for (DataFile* f : DATA_FILES) readable = readable && f->st && !df_keys_stale(*f, &why);
    if (!readable || !books_read_snapshot(&books, &why)) {
        m << "entries unknown\n";
        return m.str();
    }
    m << "entries " << books.entries.size() << "\n";
    for (const BanRecord& b : books.banks) {
        Dec balance = books_beginning_balance(books, b.NAME);
        // Each bank walks through all entries and starts from its beginning balance. With 100.00
        // at the start, a deposit of 50.00 and a check of 30.00 the line shows 120.00. Bank names
        // are compared as raw bytes over the full field width, padding included.
        for (const BkEntry& e : books.entries) {
            if (std::memcmp(e.reg.BANK, b.NAME, sizeof b.NAME) != 0) continue;
            balance = dec_add(balance, e.reg.DEP_AMOUNT);
            balance = dec_sub(balance, e.reg.CHE_AMOUNT);
        }
        m << "bank " << manifest_text(str_trim(fs_view(b.NAME))) << "\t" << dec_to_text(balance) << "\n";
    }
    return m.str();
}

// For the stem REGISTER this takes names of twelve characters that begin with REGISTER.K or
// REGISTER.I. REGISTER.DAT fails on its D and REGISTER.DAT.restore on its length.
bool is_key_file_of(const std::string& file, const std::string& stem) {
    if (file.size() != stem.size() + 4 || file.compare(0, stem.size(), stem) != 0) return false;
    const char* ext = file.c_str() + stem.size();
    return ext[0] == '.' && (ext[1] == 'K' || ext[1] == 'I');
}

// The key files of the data files and the clean-close record: after the
// records were put back they describe other books.
void remove_keys(const std::string& dir) {
    std::error_code ec;
    // Names are gathered first and removed after the walk, because deleting entries during a
    // directory iteration leaves it unspecified what the iterator still returns.
    std::vector<std::string> doomed;
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        for (DataFile* d : DATA_FILES) {
            std::string stem = d->decl->name;
            stem = stem.substr(0, stem.rfind('.'));
            if (is_key_file_of(f, stem)) doomed.push_back(f);
        }
    }
    for (const std::string& f : doomed) std::remove(in_dir(dir, f).c_str());
    std::remove(in_dir(dir, DF_CLEAN_NAME).c_str());
}

// TMPDIR is used only when it is an absolute path. mkdtemp replaces the six X in the string itself
// and creates the folder for its owner alone; an empty result means it could not be made.
std::string scratch_dir() {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && t[0] == '/' ? t : "/tmp") + "/cashwright-restore-XXXXXX";
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

}  // namespace

// The backup's books on a scratch copy, keys built, as --check finds them.
bool backup_check_on_scratch(const BackupContents& c, int (*check)(const char*, bool), std::string* why) {
    const std::string scratch = scratch_dir();
    if (scratch.empty()) {
        *why = "no scratch folder for the check";
        return false;
    }
    // The scratch folder has no books yet, so this runs the same staging and renaming as a real
    // restore and leaves data files without keys. The open below has to build them before check
    // can run.
    bool ok = backup_put_back(scratch, c, why);
    if (ok) {
        df_set_data_dir(scratch);
        BooksOpened opened;
        ok = books_open(scratch, BOOKS_REBUILD, &opened);
        if (ok)
            books_close(false);
        else
            *why = opened.why;
    }
    // The books are closed by now, and check gets false for repair, so it reports on the copy as
    // it stands.
    if (ok && check(scratch.c_str(), false) != 0) {
        *why = "the backup does not check sound";
        ok = false;
    }
    std::error_code ec;
    // Runs after success and failure alike, so the copy does not stay behind. The data directory
    // set above still points at it, and the caller must set its own again.
    std::filesystem::remove_all(scratch, ec);
    return ok;
}

// Files are read from the disk in the order of DATA_FILES, with the manifest last. The books must
// be open, since the manifest is computed from them.
bool backup_collect(BackupKind kind, const std::string& settings_path, BackupContents* c, std::string* why) {
    *c = BackupContents{};
    for (DataFile* f : DATA_FILES) {
        const std::string path = df_file_path(*f->decl);
        BackupEntry e{f->decl->name, {}};
        bool missing = false;
        // A missing data file fails the whole backup, since the reader would refuse an archive
        // without it. A missing settings file below is merely left out.
        if (!read_whole(path, &e.bytes, &missing)) {
            *why = path + (missing ? ": missing" : std::string(": ") + std::strerror(errno));
            return false;
        }
        c->entries.push_back(std::move(e));
    }
    if (!settings_path.empty()) {
        BackupEntry e{"settings", {}};
        bool missing = false;
        if (read_whole(settings_path, &e.bytes, &missing))
            c->entries.push_back(std::move(e));
        else if (!missing) {
            *why = settings_path + ": " + std::strerror(errno);
            return false;
        }
    }
    c->entries.push_back({"MANIFEST", manifest(kind)});
    return true;
}

// The archive is written only when everything was collected. Nothing is rotated on this path.
bool backup_to_file(BackupKind kind, const std::string& settings_path, const std::string& path, std::string* why) {
    BackupContents c;
    return backup_collect(kind, settings_path, &c, why) && backup_write_archive(path, c, why);
}

bool backup_take(BackupKind kind, const std::string& settings_path, std::string* made, std::string* why) {
    Settings s;
    settings_load(settings_path, &s);
    std::string folder;
    if (!backup_folder(s, df_data_dir(), &folder, why)) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *why = folder + ": " + ec.message();
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    // The time is taken once, so the archive's name and the day the rotation counts from agree
    // even when the backup runs past midnight.
    const time_t now = backup_now();
    struct tm tm {};
    localtime_r(&now, &tm);
    BackupName n;
    // struct tm counts years from 1900 and months from 0.
    n.year = tm.tm_year + 1900;
    n.month = tm.tm_mon + 1;
    n.day = tm.tm_mday;
    n.hour = tm.tm_hour;
    n.minute = tm.tm_min;
    n.second = tm.tm_sec;
    n.kind = kind;
    std::string path = in_dir(folder, backup_make_name(n));
    // A name already in the folder is never chosen while numbers remain: the first backup of a
    // second has seq 0, the next one 1, and so on up to 9999.
    while (std::filesystem::exists(path, ec) && n.seq < 9999) {
        n.seq++;
        path = in_dir(folder, backup_make_name(n));
    }
    if (!backup_to_file(kind, settings_path, path, why)) return false;
    *made = path;
    // Only a backup that was made and checked lets an older one go.
    std::string rule_problem;
    const BackupRules rules = backup_rules(s, &rule_problem);
    // The folder is listed after the new archive was made, so the rotation weighs it together with
    // the older ones. Only files whose names parse as backups are in the list, so other files in
    // the folder are not touched.
    const std::vector<BackupName> all = backup_list(folder);
    const std::vector<std::string> keep = backup_rotation_keep(all, n.year, n.month, n.day, rules);
    for (const BackupName& b : all)
        if (std::find(keep.begin(), keep.end(), b.file) == keep.end()) std::remove(in_dir(folder, b.file).c_str());
    return true;
}

bool backup_at_start(const std::string& settings_path, std::string* why) {
    Settings s;
    settings_load(settings_path, &s);
    std::string folder;
    if (!backup_folder(s, df_data_dir(), &folder, why)) return false;
    const time_t now = backup_now();
    struct tm tm {};
    localtime_r(&now, &tm);
    // The kind is not looked at: a manual backup made this morning also spares the daily one.
    // Dates are compared in local time, as they are written in the names.
    for (const BackupName& b : backup_list(folder))
        if (b.year == tm.tm_year + 1900 && b.month == tm.tm_mon + 1 && b.day == tm.tm_mday) return true;
    std::string made;
    return backup_take(BACKUP_DAILY, settings_path, &made, why);
}

bool backup_summary(const BackupContents& c, BackupSummary* out) {
    *out = BackupSummary{};
    for (const BackupEntry& e : c.entries) {
        if (e.name != "MANIFEST") continue;
        std::istringstream in(e.bytes);
        std::string line;
        // Without the exact first line the rest is not interpreted at all. Lines with an unknown
        // keyword further down are skipped.
        if (!std::getline(in, line) || line != "cashwright backup") return false;
        while (std::getline(in, line)) {
            if (line.rfind("made ", 0) == 0) out->made = line.substr(5);
            if (line.rfind("kind ", 0) == 0) out->kind = line.substr(5);
            if (line.rfind("entries ", 0) == 0) {
                const std::string v = line.substr(8);
                // -1 keeps "unknown" apart from books that really have 0 entries.
                out->entries = v == "unknown" ? -1 : std::strtol(v.c_str(), nullptr, 10);
            }
            if (line.rfind("bank ", 0) == 0) {
                // In "bank CITY" followed by a tab and "120.00" the tab is at index 9, so the name
                // is the 4 characters from index 5 and the balance is everything after the tab.
                const size_t tab = line.find('\t');
                if (tab == std::string::npos) continue;
                out->banks.push_back({line.substr(5, tab - 5), line.substr(tab + 1)});
            }
        }
        return true;
    }
    return false;
}

// Can be called again after any interruption: each rename uses up its staged file, so a second run
// skips the files already in place and goes on with the others. With nothing staged and no mark it
// changes nothing.
int backup_finish_restore(const std::string& dir) {
    const std::string mark = in_dir(dir, RESTORE_MARK);
    struct stat st {};
    const bool marked = ::lstat(mark.c_str(), &st) == 0;
    for (DataFile* f : DATA_FILES) {
        const std::string real = in_dir(dir, f->decl->name);
        const std::string staged = real + STAGED;
        if (::lstat(staged.c_str(), &st) != 0) continue;
        if (!marked) {
            std::remove(staged.c_str());
        } else if (::rename(staged.c_str(), real.c_str()) != 0) {
            // The mark stays, so the next call takes up the restore again from this file.
            return errno;
        }
    }
    if (!marked) {
        // A restore stopped while writing its mark leaves this temporary file; it never counted as
        // a mark.
        std::remove((mark + ".tmp").c_str());
        return 0;
    }
    // The keys go before the mark does. In the other order, a stop in between would leave restored
    // records beside the keys of the former books, with nothing to show that work remains.
    remove_keys(dir);
    // The renames must be on the disk before the mark disappears, or a power cut could lose some
    // of them and the sign to repeat them.
    if (const int e = sync_dir(dir); e) return e;
    if (std::remove(mark.c_str()) != 0) return errno;
    return sync_dir(dir);
}

bool backup_put_back(const std::string& dir, const BackupContents& c, std::string* why) {
    // An earlier restore is settled first. Were its mark still there, files staged now would count
    // as complete from the first one on.
    if (const int e = backup_finish_restore(dir); e) {
        *why = in_dir(dir, RESTORE_MARK) + ": " + std::strerror(e);
        return false;
    }
    for (const BackupEntry& e : c.entries) {
        bool data_file = false;
        for (DataFile* f : DATA_FILES) data_file |= e.name == f->decl->name;
        // settings and MANIFEST are not put back; a restore leaves the present settings as they
        // are.
        if (!data_file) continue;
        const std::string real = in_dir(dir, e.name);
        struct stat st {};
        // The restored file takes over the permissions of the one it replaces; where there is
        // none, only the owner may read and write it.
        const mode_t mode = ::stat(real.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600;
        if (const int err = write_synced(real + STAGED, e.bytes, mode); err) {
            *why = real + STAGED + ": " + std::strerror(err);
            // No mark exists at this point, so this call deletes what was staged and the books
            // stay as they were.
            backup_finish_restore(dir);
            return false;
        }
    }
    // From the mark on, the restored books stand, whatever stops this.
    const std::string mark = in_dir(dir, RESTORE_MARK);
    // The names of the staged files must be on the disk before the mark can be, since the mark
    // promises that all of them are there.
    int err = sync_dir(dir);
    if (!err) err = write_synced(mark + ".tmp", "restore\n", 0600);
    // The mark appears under its real name only through this rename, after its contents were
    // synced.
    if (!err && ::rename((mark + ".tmp").c_str(), mark.c_str()) != 0) err = errno;
    if (err) {
        *why = mark + ": " + std::strerror(err);
        std::remove((mark + ".tmp").c_str());
        backup_finish_restore(dir);
        return false;
    }
    // From here a failure does not undo anything: the mark may remain, and the next
    // backup_finish_restore completes the work.
    if (const int e = backup_finish_restore(dir); e) {
        *why = mark + ": " + std::strerror(e);
        return false;
    }
    return true;
}

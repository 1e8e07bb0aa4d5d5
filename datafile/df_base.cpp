// The bottom of the engine: stops and the helpers of paths.
#include "df_base.h"

#include <cctype>
#include <string>

#include "errors.h"
#include "fatal.h"
#include "files.h"
#include "openfiles.h"
#include "df_journal.h"

// Only 1 to 18 pass through. 0 also becomes ERR_UNKNOWN_DOS_ERROR, so test for success before
// calling.
int df_os_code(int dos) { return dos >= 1 && dos <= 18 ? dos : ERR_UNKNOWN_DOS_ERROR; }

// Sets the error state and returns the code to report: the DOS code itself when the table's
// message already matches the words, else ERR_PROGRAM with a text of its own.
int df_os_fail(const std::string& path, int dos) {
    const std::string words = df_write_failure_words(dos);
    if (dos == PLAT_SYMBOLIC_LINK) {
        err_set_program(plat_link_refusal(path));
        G_LASTERROR.os_errno = 0;  // the line says it all
        return ERR_PROGRAM;
    } else if (dos >= 1 && dos <= 18 && words == err_table_message(dos)) {
        // The table says it already ("ACCESS DENIED"); callers test the code.
        err_set_os(dos, dos);
        return dos;
    } else {
        const size_t slash = path.find_last_of('/');
        err_set_program((slash == std::string::npos ? path : path.substr(slash + 1)) + ": " + words);
    }
    G_LASTERROR.os_errno = dos;
    return ERR_PROGRAM;
}

// A missing file or path keeps its plain code, so the caller can test for it whatever words
// df_os_fail would choose.
int df_open_fail(const std::string& path, int dos) {
    if (dos == ERR_FILE_NOT_FOUND || dos == ERR_PATH_NOT_FOUND) {
        err_set_os(dos, dos);
        return dos;
    }
    return df_os_fail(path, dos);
}

// df_os_fail runs as an argument, so the error state is set before rt_fatal starts.
void df_os_stop(const std::string& path, int dos) { rt_fatal(path, df_os_fail(path, dos)); }

void df_stop(const std::string& text, int code) {
    err_set(code);
    rt_fatal(text, code);
}

// Equal spellings match without a stat, even when no such file exists. Different spellings match
// only when both files exist with the same device and inode.
bool df_same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    PlatStat sa, sb;
    if (plat_files().stat(a.c_str(), &sa) != 0 || plat_files().stat(b.c_str(), &sb) != 0) return false;
    return sa.exists && sb.exists && sa.device == sb.device && sa.inode == sb.inode;
}

bool df_path_in_use(const std::string& path) {
    if (rt_open_has_path(path)) return true;
    for (const OpenFileEntry& e : G_OPEN_FILES)
        if (df_same_file(e.path, path)) return true;
    return false;
}

// ext includes its dot, and case is ignored. A dot before the last slash belongs to a directory:
// "a.b/x" has no extension.
bool df_path_has_extension(const std::string& path, const char* ext) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string e = path.substr(dot);
    if (e.size() != std::strlen(ext)) return false;
    for (size_t i = 0; i < e.size(); i++)
        if (std::toupper((unsigned char)e[i]) != std::toupper((unsigned char)ext[i])) return false;
    return true;
}

// With ".KTP", "d/x.dat" gives "d/x.KTP", and "a.b/x" gives "a.b/x.KTP".
std::string df_replace_extension(const std::string& path, const std::string& ext) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

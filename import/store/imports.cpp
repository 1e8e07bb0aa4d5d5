#include "imports.h"

#include <cstring>
#include <filesystem>

#include "errors.h"
#include "fixstr.h"

namespace {

void put_long(uint8_t* p, int32_t v) {
    const uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(u >> (8 * i));
}
int32_t get_long(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

const FieldDecl IMP_FIELDS[] = {
    {FT_STRING, "IMP:BANK", 0, 20, 0, 0},     {FT_STRING, "IMP:IDENT", 20, 64, 0, 0},
    {FT_STRING, "IMP:KIND", 84, 1, 0, 0},     {FT_BYTE, "IMP:STATE", 85, 1, 0, 0},
    {FT_DECIMAL, "IMP:ID_NO", 86, 3, 5, 0},   {FT_LONG, "IMP:DATE", 89, 4, 0, 0},
    {FT_DECIMAL, "IMP:AMOUNT", 93, 5, 7, 2},  {FT_LONG, "IMP:FILED", 98, 4, 0, 0},
    {FT_STRING, "IMP:TEXT", 102, 25, 0, 0},
};
// Identities are the bank's own strings: two that differ only in letter
// case are two transactions, so this key keeps case.
const KeyDecl IMP_KEYS[] = {{"IMP:IDENT_KEY", 0, 2, {1, 2}}};
const FileDecl IMPORTS_DECL = {"IMPORTS.DAT", "IMP", DF_ATTR_RECLAIM | DF_ATTR_CREATE, 127, IMP_FIELDS, 9,
                               IMP_KEYS, 1};

void imp_to_bytes(const void* buf, uint8_t* p) {
    const ImpRecord& r = *(const ImpRecord*)buf;
    std::memcpy(p + 0, r.BANK, 20);
    std::memcpy(p + 20, r.IDENT, 64);
    p[84] = (uint8_t)r.KIND[0];
    p[85] = r.STATE;
    dec_pack(r.ID_NO, 5, 0, p + 86);
    put_long(p + 89, r.DATE);
    dec_pack(r.AMOUNT, 9, 2, p + 93);
    put_long(p + 98, r.FILED);
    std::memcpy(p + 102, r.TEXT, 25);
}
void imp_from_bytes(const uint8_t* p, void* buf) {
    ImpRecord& r = *(ImpRecord*)buf;
    std::memcpy(r.BANK, p + 0, 20);
    std::memcpy(r.IDENT, p + 20, 64);
    r.KIND[0] = (char)p[84];
    r.STATE = p[85];
    r.ID_NO = dec_unpack(p + 86, 5, 0);
    r.DATE = get_long(p + 89);
    r.AMOUNT = dec_unpack(p + 93, 9, 2);
    r.FILED = get_long(p + 98);
    std::memcpy(r.TEXT, p + 102, 25);
}

}  // namespace

ImpRecord IMP{};
DataFile IMPORTS = {&IMPORTS_DECL, &IMP, imp_to_bytes, imp_from_bytes, nullptr};
Key IMP_IDENT_KEY = {&IMPORTS, 1};

bool imp_store_open(std::string* err) {
    if (IMPORTS.st) return true;
    OPEN(IMPORTS);
    if (err_code() == ERR_FILE_NOT_FOUND) {
        CREATE(IMPORTS);
    } else if (err_code() == ERR_KEY_MUST_BE_REBUILT) {
        BUILD(IMPORTS);
    }
    if (err_code() == ERR_NONE && !IMPORTS.st) OPEN(IMPORTS);
    if (err_code() != ERR_NONE) {
        *err = "IMPORTS.DAT: " + err_text();
        if (IMPORTS.st) CLOSE(IMPORTS);
        return false;
    }
    return true;
}

void imp_store_close() {
    if (IMPORTS.st) CLOSE(IMPORTS);
}

bool imp_store_find(std::string_view bank, std::string_view ident) {
    CLEAR(IMPORTS);
    fs_set(IMP.BANK, bank);
    fs_set(IMP.IDENT, ident);
    GET(IMPORTS, IMP_IDENT_KEY);
    return err_code() == ERR_NONE;
}

bool imp_last_statement(std::string_view bank, int32_t* date, Dec* balance) {
    std::error_code ec;
    if (!IMPORTS.st && !std::filesystem::exists(df_file_path(*IMPORTS.decl), ec)) return false;
    std::string err;
    if (!imp_store_open(&err)) return false;
    bool found = false;
    CLEAR(IMPORTS);
    fs_set(IMP.BANK, bank);
    fs_set(IMP.IDENT, "S:");
    SET(IMP_IDENT_KEY, IMP_IDENT_KEY);
    while (!END_OF_FILE(IMPORTS)) {
        NEXT(IMPORTS);
        if (err_code() != ERR_NONE) break;
        if (!str_eq(fs_view(IMP.BANK), bank) || std::strncmp(IMP.IDENT, "S:", 2) != 0) break;
        if (IMP.KIND[0] != 'S' || IMP.STATE != IMP_DONE) continue;
        if (!found || IMP.DATE >= *date) {
            *date = IMP.DATE;
            *balance = IMP.AMOUNT;
            found = true;
        }
    }
    return found;
}

/*
 * Declares the layout of the 127-byte import record with its one key, and looks a record up by
 * bank and identity. The lookup works through the shared buffer IMP: both key parts are set there,
 * the record is read by key, and the global error code gives the answer. A caller therefore takes
 * the found record from IMP and must expect its earlier contents to be gone.
 */
#include "imports.h"

#include <cstddef>
#include <cstring>

#include "errors.h"
#include "fixstr.h"

namespace {

constexpr FieldDecl IMP_FIELDS[] = {
    DF_FIELD(ImpRecord, BANK, FT_STRING, "IMP:BANK", 0, 20, 0, 0),
    DF_FIELD(ImpRecord, IDENT, FT_STRING, "IMP:IDENT", 20, 64, 0, 0),
    DF_FIELD(ImpRecord, KIND, FT_STRING, "IMP:KIND", 84, 1, 0, 0),
    DF_FIELD(ImpRecord, STATE, FT_BYTE, "IMP:STATE", 85, 1, 0, 0),
    DF_FIELD(ImpRecord, ID_NO, FT_DECIMAL, "IMP:ID_NO", 86, 3, 5, 0),
    DF_FIELD(ImpRecord, DATE, FT_LONG, "IMP:DATE", 89, 4, 0, 0),
    DF_FIELD(ImpRecord, AMOUNT, FT_DECIMAL, "IMP:AMOUNT", 93, 5, 7, 2),
    DF_FIELD(ImpRecord, FILED, FT_LONG, "IMP:FILED", 98, 4, 0, 0),
    DF_FIELD(ImpRecord, TEXT, FT_STRING, "IMP:TEXT", 102, 25, 0, 0),
};
// The last field starts at 102 and takes 25 bytes, which makes 127. The record length in
// IMPORTS_DECL has to stay the same number.
static_assert(df_layout_exact(IMP_FIELDS, 127));
// Identities are the bank's own strings: two that differ only in letter
// case are two transactions, so this key keeps case.
const KeyDecl IMP_KEYS[] = {{"IMP:IDENT_KEY", 0, 2, {1, 2}}};
constexpr DfCodec IMP_CODEC = df_codec_of(IMP_FIELDS);
const FileDecl IMPORTS_DECL = {"IMPORTS.DAT", "IMP", DF_ATTR_RECLAIM | DF_ATTR_CREATE, 127, IMP_FIELDS, 9, IMP_KEYS, 1,
                               &IMP_CODEC};

}  // namespace

ImpRecord IMP{};
DataFile IMPORTS = {&IMPORTS_DECL, &IMP, nullptr};
Key IMP_IDENT_KEY = {&IMPORTS, 1};

bool imp_store_find(std::string_view bank, std::string_view ident) {
    CLEAR(IMPORTS);
    fs_set(IMP.BANK, bank);
    fs_set(IMP.IDENT, ident);
    GET(IMPORTS, IMP_IDENT_KEY);
    return err_code() == ERR_NONE;
}

// The seven file declarations, their byte codecs and the shared globals.
#include "records.h"

#include <cstring>

#include "fixstr.h"

namespace {

constexpr uint16_t FILE_ATTRS = DF_ATTR_RECLAIM | DF_ATTR_CREATE;  // 0x00A0
constexpr uint8_t UNIQUE = KEY_ATTR_NOCASE;                        // 0x20
constexpr uint8_t DUPS = KEY_ATTR_NOCASE | KEY_ATTR_DUP;           // 0x30

// ---- Field codecs ----
void put_long(uint8_t* p, int32_t v) {
    uint32_t u = (uint32_t)v;
    p[0] = (uint8_t)u;
    p[1] = (uint8_t)(u >> 8);
    p[2] = (uint8_t)(u >> 16);
    p[3] = (uint8_t)(u >> 24);
}
int32_t get_long(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}
template <size_t N>
void put_str(uint8_t* p, const char (&s)[N]) {
    std::memcpy(p, s, N);
}
template <size_t N>
void get_str(const uint8_t* p, char (&s)[N]) {
    std::memcpy(s, p, N);
}
void put_dec(uint8_t* p, Dec v, int digits, int places) { dec_pack(v, digits, places, p); }
Dec get_dec(const uint8_t* p, int digits, int places) { return dec_unpack(p, digits, places); }

// ---- REGISTER ----
const FieldDecl REG_FIELDS[] = {
    {FT_LONG, "REG:DATE", 0, 4, 0, 0},         {FT_STRING, "REG:PAYEE", 4, 25, 0, 0},
    {FT_STRING, "REG:STREET", 29, 25, 0, 0},   {FT_STRING, "REG:CSZ", 54, 25, 0, 0},
    {FT_STRING, "REG:REFERENCE", 79, 25, 0, 0}, {FT_DECIMAL, "REG:CHE_AMOUNT", 104, 4, 5, 2},
    {FT_DECIMAL, "REG:DEP_AMOUNT", 108, 5, 7, 2}, {FT_BYTE, "REG:MARK", 113, 1, 0, 0},
    {FT_DECIMAL, "REG:ACCT", 114, 2, 3, 0},    {FT_DECIMAL, "REG:ID_NO", 116, 3, 5, 0},
    {FT_STRING, "REG:BANK", 119, 20, 0, 0},
};
const KeyDecl REG_KEYS[] = {
    {"REG:ID_NO_KEY", UNIQUE, 1, {10}},
    {"REG:PAYEE_KEY", DUPS, 1, {2}},
    {"REG:DATE_KEY", DUPS, 2, {1, 10}},
};
const FileDecl REGISTER_DECL = {"REGISTER.DAT", "REG", FILE_ATTRS, 139, REG_FIELDS, 11, REG_KEYS, 3};

void reg_to_bytes(const void* buf, uint8_t* p) {
    const RegRecord& r = *(const RegRecord*)buf;
    put_long(p + 0, r.DATE);
    put_str(p + 4, r.PAYEE);
    put_str(p + 29, r.STREET);
    put_str(p + 54, r.CSZ);
    put_str(p + 79, r.REFERENCE);
    put_dec(p + 104, r.CHE_AMOUNT, 7, 2);
    put_dec(p + 108, r.DEP_AMOUNT, 9, 2);
    p[113] = r.MARK;
    put_dec(p + 114, r.ACCT, 3, 0);
    put_dec(p + 116, r.ID_NO, 5, 0);
    put_str(p + 119, r.BANK);
}
void reg_from_bytes(const uint8_t* p, void* buf) {
    RegRecord& r = *(RegRecord*)buf;
    r.DATE = get_long(p + 0);
    get_str(p + 4, r.PAYEE);
    get_str(p + 29, r.STREET);
    get_str(p + 54, r.CSZ);
    get_str(p + 79, r.REFERENCE);
    r.CHE_AMOUNT = get_dec(p + 104, 7, 2);
    r.DEP_AMOUNT = get_dec(p + 108, 9, 2);
    r.MARK = p[113];
    r.ACCT = get_dec(p + 114, 3, 0);
    r.ID_NO = get_dec(p + 116, 5, 0);
    get_str(p + 119, r.BANK);
}

// ---- PAYEE ----
const FieldDecl PAY_FIELDS[] = {
    {FT_GROUP, "PAY:PAYEE", 0, 75, 0, 0},
    {FT_STRING, "PAY:NAME", 0, 25, 0, 0},
    {FT_STRING, "PAY:ADDRESS", 25, 25, 0, 0},
    {FT_STRING, "PAY:CSZ", 50, 25, 0, 0},
};
const KeyDecl PAY_KEYS[] = {{"PAY:COMBO_KEY", DUPS, 3, {2, 3, 4}}};
const FileDecl PAYEE_DECL = {"PAYEE.DAT", "PAY", FILE_ATTRS, 75, PAY_FIELDS, 4, PAY_KEYS, 1};

void pay_to_bytes(const void* buf, uint8_t* p) {
    const PayRecord& r = *(const PayRecord*)buf;
    put_str(p + 0, r.NAME);
    put_str(p + 25, r.ADDRESS);
    put_str(p + 50, r.CSZ);
}
void pay_from_bytes(const uint8_t* p, void* buf) {
    PayRecord& r = *(PayRecord*)buf;
    get_str(p + 0, r.NAME);
    get_str(p + 25, r.ADDRESS);
    get_str(p + 50, r.CSZ);
}

// ---- ACCOUNTS ----
const FieldDecl ACC_FIELDS[] = {
    {FT_STRING, "ACC:NAME", 0, 25, 0, 0},
    {FT_DECIMAL, "ACC:ACCT", 25, 2, 3, 0},
};
const KeyDecl ACC_KEYS[] = {
    {"ACC:NAME_KEY", UNIQUE, 1, {1}},
    {"ACC:ACCT_KEY", UNIQUE, 1, {2}},
};
const FileDecl ACCOUNTS_DECL = {"ACCOUNTS.DAT", "ACC", FILE_ATTRS, 27, ACC_FIELDS, 2, ACC_KEYS, 2};

void acc_to_bytes(const void* buf, uint8_t* p) {
    const AccRecord& r = *(const AccRecord*)buf;
    put_str(p + 0, r.NAME);
    put_dec(p + 25, r.ACCT, 3, 0);
}
void acc_from_bytes(const uint8_t* p, void* buf) {
    AccRecord& r = *(AccRecord*)buf;
    get_str(p + 0, r.NAME);
    r.ACCT = get_dec(p + 25, 3, 0);
}

// ---- BEG_BAL ----
const FieldDecl BEG_FIELDS[] = {
    {FT_DECIMAL, "BEG:BEG_BAL", 0, 5, 7, 2},
    {FT_STRING, "BEG:BANK", 5, 20, 0, 0},
};
const KeyDecl BEG_KEYS[] = {{"BEG:BANK_KEY", DUPS, 2, {2, 1}}};
const FileDecl BEG_BAL_DECL = {"BEG_BAL.DAT", "BEG", FILE_ATTRS, 25, BEG_FIELDS, 2, BEG_KEYS, 1};

void beg_to_bytes(const void* buf, uint8_t* p) {
    const BegRecord& r = *(const BegRecord*)buf;
    put_dec(p + 0, r.BEG_BAL, 9, 2);
    put_str(p + 5, r.BANK);
}
void beg_from_bytes(const uint8_t* p, void* buf) {
    BegRecord& r = *(BegRecord*)buf;
    r.BEG_BAL = get_dec(p + 0, 9, 2);
    get_str(p + 5, r.BANK);
}

// ---- CATEGORY ----
const FieldDecl CAT_FIELDS[] = {
    {FT_DECIMAL, "CAT:ID_NO", 0, 3, 5, 0},      {FT_LONG, "CAT:DATE", 3, 4, 0, 0},
    {FT_DECIMAL, "CAT:CHE_AMOUNT", 7, 5, 7, 2}, {FT_DECIMAL, "CAT:ACCT", 12, 2, 3, 0},
    {FT_STRING, "CAT:DEPT", 14, 10, 0, 0},      {FT_STRING, "CAT:PAYEE", 24, 25, 0, 0},
    {FT_STRING, "CAT:BANK", 49, 20, 0, 0},      {FT_STRING, "CAT:TAX", 69, 1, 0, 0},
};
const KeyDecl CAT_KEYS[] = {
    {"CAT:ACCT_KEY", DUPS, 1, {4}},        {"CAT:ID_NO_KEY", DUPS, 1, {1}},
    {"CAT:DEPT_KEY", DUPS, 2, {5, 4}},     {"CAT:DATE_KEY", DUPS, 2, {1, 2}},
    {"CAT:ACCT_KEY2", DUPS, 2, {4, 1}},
};
const FileDecl CATEGORY_DECL = {"CATEGORY.DAT", "CAT", FILE_ATTRS, 70, CAT_FIELDS, 8, CAT_KEYS, 5};

void cat_to_bytes(const void* buf, uint8_t* p) {
    const CatRecord& r = *(const CatRecord*)buf;
    put_dec(p + 0, r.ID_NO, 5, 0);
    put_long(p + 3, r.DATE);
    put_dec(p + 7, r.CHE_AMOUNT, 9, 2);
    put_dec(p + 12, r.ACCT, 3, 0);
    put_str(p + 14, r.DEPT);
    put_str(p + 24, r.PAYEE);
    put_str(p + 49, r.BANK);
    put_str(p + 69, r.TAX);
}
void cat_from_bytes(const uint8_t* p, void* buf) {
    CatRecord& r = *(CatRecord*)buf;
    r.ID_NO = get_dec(p + 0, 5, 0);
    r.DATE = get_long(p + 3);
    r.CHE_AMOUNT = get_dec(p + 7, 9, 2);
    r.ACCT = get_dec(p + 12, 3, 0);
    get_str(p + 14, r.DEPT);
    get_str(p + 24, r.PAYEE);
    get_str(p + 49, r.BANK);
    get_str(p + 69, r.TAX);
}

// ---- BANKS ----
const FieldDecl BAN_FIELDS[] = {{FT_STRING, "BAN:NAME", 0, 20, 0, 0}};
const KeyDecl BAN_KEYS[] = {{"BAN:NAME_KEY", DUPS, 1, {1}}};
const FileDecl BANKS_DECL = {"BANKS.DAT", "BAN", FILE_ATTRS, 20, BAN_FIELDS, 1, BAN_KEYS, 1};

void ban_to_bytes(const void* buf, uint8_t* p) { put_str(p, ((const BanRecord*)buf)->NAME); }
void ban_from_bytes(const uint8_t* p, void* buf) { get_str(p, ((BanRecord*)buf)->NAME); }

// ---- CONTROL ----
const FieldDecl CON_FIELDS[] = {
    {FT_STRING, "CON:BANK", 0, 20, 0, 0},   {FT_STRING, "CON:NAME", 20, 25, 0, 0},
    {FT_STRING, "CON:PERIOD", 45, 35, 0, 0}, {FT_LONG, "CON:START_DATE", 80, 4, 0, 0},
    {FT_LONG, "CON:END_DATE", 84, 4, 0, 0},
};
const FileDecl CONTROL_DECL = {"CONTROL.DAT", "CON", FILE_ATTRS, 88, CON_FIELDS, 5, nullptr, 0};

void con_to_bytes(const void* buf, uint8_t* p) {
    const ConRecord& r = *(const ConRecord*)buf;
    put_str(p + 0, r.BANK);
    put_str(p + 20, r.NAME);
    put_str(p + 45, r.PERIOD);
    put_long(p + 80, r.START_DATE);
    put_long(p + 84, r.END_DATE);
}
void con_from_bytes(const uint8_t* p, void* buf) {
    ConRecord& r = *(ConRecord*)buf;
    get_str(p + 0, r.BANK);
    get_str(p + 20, r.NAME);
    get_str(p + 45, r.PERIOD);
    r.START_DATE = get_long(p + 80);
    r.END_DATE = get_long(p + 84);
}

constexpr Dec dec0(int places) { return Dec{0, places}; }

template <size_t N>
constexpr void blank(char (&a)[N]) {
    for (auto& c : a) c = ' ';
}

constexpr RegRecord reg_blank() {
    RegRecord r{};
    blank(r.PAYEE);
    blank(r.STREET);
    blank(r.CSZ);
    blank(r.REFERENCE);
    blank(r.BANK);
    r.CHE_AMOUNT = dec0(2);
    r.DEP_AMOUNT = dec0(2);
    return r;
}
constexpr PayRecord pay_blank() {
    PayRecord r{};
    blank(r.NAME);
    blank(r.ADDRESS);
    blank(r.CSZ);
    return r;
}
constexpr AccRecord acc_blank() {
    AccRecord r{};
    blank(r.NAME);
    return r;
}
constexpr BegRecord beg_blank() {
    BegRecord r{};
    r.BEG_BAL = dec0(2);
    blank(r.BANK);
    return r;
}
constexpr CatRecord cat_blank() {
    CatRecord r{};
    r.CHE_AMOUNT = dec0(2);
    blank(r.DEPT);
    blank(r.PAYEE);
    blank(r.BANK);
    blank(r.TAX);
    return r;
}
constexpr BanRecord ban_blank() {
    BanRecord r{};
    blank(r.NAME);
    return r;
}
constexpr ConRecord con_blank() {
    ConRecord r{};
    blank(r.BANK);
    blank(r.NAME);
    blank(r.PERIOD);
    return r;
}

template <size_t N>
constexpr void text(char (&a)[N], const char* s) {
    size_t i = 0;
    for (; i < N && s[i]; i++) a[i] = s[i];
    for (; i < N; i++) a[i] = ' ';
}

struct Str30 {
    char c[30];
};
constexpr Str30 str30(const char* s) {
    Str30 r{};
    text(r.c, s);
    return r;
}

constexpr FormFlags form_flags_initial() {
    FormFlags f{};
    f.ADD_ALLOWED = 1;
    f.MULTI_ADD = 1;
    f.BLANK_NEW = 1;
    f.DELETE_ALLOWED = 1;
    f.CHANGE_ALLOWED = 1;
    f.UPDATE_ALLOWED = 1;
    f.RESERVED = 0;
    f.MARK_SYMBOL[0] = 0x11;  // a left-pointing triangle
    f.MARK_SYMBOL[1] = '-';
    f.MARK_SYMBOL[2] = ' ';
    return f;
}

}  // namespace


RegRecord REG = reg_blank();
PayRecord PAY = pay_blank();
AccRecord ACC = acc_blank();
BegRecord BEG = beg_blank();
CatRecord CAT = cat_blank();
BanRecord BAN = ban_blank();
ConRecord CON = con_blank();

DataFile REGISTER = {&REGISTER_DECL, &REG, reg_to_bytes, reg_from_bytes, nullptr};
DataFile PAYEE = {&PAYEE_DECL, &PAY, pay_to_bytes, pay_from_bytes, nullptr};
DataFile ACCOUNTS = {&ACCOUNTS_DECL, &ACC, acc_to_bytes, acc_from_bytes, nullptr};
DataFile BEG_BAL = {&BEG_BAL_DECL, &BEG, beg_to_bytes, beg_from_bytes, nullptr};
DataFile CATEGORY = {&CATEGORY_DECL, &CAT, cat_to_bytes, cat_from_bytes, nullptr};
DataFile BANKS = {&BANKS_DECL, &BAN, ban_to_bytes, ban_from_bytes, nullptr};
DataFile CONTROL = {&CONTROL_DECL, &CON, con_to_bytes, con_from_bytes, nullptr};

Key REG_ID_NO_KEY = {&REGISTER, 1};
Key REG_PAYEE_KEY = {&REGISTER, 2};
Key REG_DATE_KEY = {&REGISTER, 3};
Key PAY_COMBO_KEY = {&PAYEE, 1};
Key ACC_NAME_KEY = {&ACCOUNTS, 1};
Key ACC_ACCT_KEY = {&ACCOUNTS, 2};
Key BEG_BANK_KEY = {&BEG_BAL, 1};
Key CAT_ACCT_KEY = {&CATEGORY, 1};
Key CAT_ID_NO_KEY = {&CATEGORY, 2};
Key CAT_DEPT_KEY = {&CATEGORY, 3};
Key CAT_DATE_KEY = {&CATEGORY, 4};
Key CAT_ACCT_KEY2 = {&CATEGORY, 5};
Key BAN_NAME_KEY = {&BANKS, 1};

DataFile* const DATA_FILES[N_DATA_FILES] = {&REGISTER, &PAYEE, &ACCOUNTS, &BEG_BAL, &CATEGORY, &BANKS, &CONTROL};
const char* const DATA_FILE_NAMES[N_DATA_FILES] = {"REGISTER", "PAYEE", "ACCOUNTS", "BEG_BAL",
                                                   "CATEGORY", "BANKS", "CONTROL"};

int16_t ACTION = 0;
char MESSAGE[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BANK_NAME[20] = {' ', ' ', ' ', 'S', 'e', 'l', 'e', 'c', 't', ' ', 'a', ' ', 'B', 'A', 'N', 'K', ' ', ' ', ' ', ' '};
Dec BEGIN_BALANCE = {0, 2};
Dec ENDING_BALANCE = {0, 2};
Dec LAST_ID_NO = {0, 0};
MemTable<AddedEntry> ADDED_ENTRIES;
FormFlags FORM_FLAGS = form_flags_initial();
uint8_t RESTORE_FLAGS = 1;
int16_t MARK_ALL_KEY = 589;
int16_t UNMARK_ALL_KEY = 597;
int16_t TOGGLE_ALL_KEY = 596;
int16_t MARK_KEY = 290;
int16_t MULTI_ADD_KEY = 261;
int16_t COPY_KEY = 579;
namespace {
constexpr Str30 INIT_MSG_ADDED = str30("Record will be Added");
constexpr Str30 INIT_MSG_CHANGED = str30("Record will be Changed");
constexpr Str30 INIT_MSG_DELETE = str30("Press Enter to Delete");
constexpr Str30 INIT_MSG_VIEW_ONLY = str30("View record ONLY");
constexpr Str30 INIT_MSG_MULTI_ADD = str30("Add Multiple Records");
constexpr Str30 INIT_MSG_DUPLICATE = str30("Creates Duplicate");
constexpr Str30 BLANK30 = str30("");
}  // namespace
char MSG_ADDED[30] = {'R', 'e', 'c', 'o', 'r', 'd', ' ', 'w', 'i', 'l', 'l', ' ', 'b', 'e', ' ', 'A', 'd', 'd', 'e', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_CHANGED[30] = {'R', 'e', 'c', 'o', 'r', 'd', ' ', 'w', 'i', 'l', 'l', ' ', 'b', 'e', ' ', 'C', 'h', 'a', 'n', 'g', 'e', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_DELETE[30] = {'P', 'r', 'e', 's', 's', ' ', 'E', 'n', 't', 'e', 'r', ' ', 't', 'o', ' ', 'D', 'e', 'l', 'e', 't', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_BLANK[1] = {' '};
char MSG_VIEW_ONLY[30] = {'V', 'i', 'e', 'w', ' ', 'r', 'e', 'c', 'o', 'r', 'd', ' ', 'O', 'N', 'L', 'Y', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_MULTI_ADD[30] = {'A', 'd', 'd', ' ', 'M', 'u', 'l', 't', 'i', 'p', 'l', 'e', ' ', 'R', 'e', 'c', 'o', 'r', 'd', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_DUPLICATE[30] = {'C', 'r', 'e', 'a', 't', 'e', 's', ' ', 'D', 'u', 'p', 'l', 'i', 'c', 'a', 't', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char REPORT_DEVICE[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
int16_t PAGE_NO = 71;
int16_t LINE_NO = 0;
int32_t PAGES_PRINTED = 0;
char PRINTER_PORT[4] = {'L', 'P', 'T', '1'};
int32_t PERIOD_START = 0;
int32_t PERIOD_END = 0;
char PERIOD_TEXT[35] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char HEADING_NAME[35] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
Dec FIRST_CHECK = {0, 0};
Dec LAST_CHECK = {0, 0};
int32_t AS_OF_DATE = 0;
Dec BANK_BALANCE = {0, 2};
char BANK_ADJ_TEXT1[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BANK_ADJ_TEXT2[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BOOK_ADJ_TEXT1[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BOOK_ADJ_TEXT2[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
Dec BANK_ADJ_AMOUNT1 = {0, 2};
Dec BANK_ADJ_AMOUNT2 = {0, 2};
Dec BOOK_ADJ_AMOUNT1 = {0, 2};
Dec BOOK_ADJ_AMOUNT2 = {0, 2};
Dec TRANSIT_TOTAL = {0, 2};
Dec OUTSTANDING_TOTAL = {0, 2};
Dec ADJ_BANK_BALANCE = {0, 2};
uint8_t MENU_LEVEL = 0;
Dec CASH_DIVISOR = {0, 2};
Dec ALLOC_LIMIT = {0, 2};

namespace {
void set30(char (&dst)[30], const Str30& s) { std::memcpy(dst, s.c, 30); }
template <size_t N>
void blank_out(char (&a)[N]) {
    std::memset(a, ' ', N);
}

}  // namespace

void records_reset() {
    REG = reg_blank();
    PAY = pay_blank();
    ACC = acc_blank();
    BEG = beg_blank();
    CAT = cat_blank();
    BAN = ban_blank();
    CON = con_blank();
    ACTION = 0;
    blank_out(MESSAGE);
    text(BANK_NAME, "   Select a BANK    ");
    BEGIN_BALANCE = ENDING_BALANCE = Dec{0, 2};
    LAST_ID_NO = Dec{0, 0};
    mt_free(ADDED_ENTRIES);
    FORM_FLAGS = form_flags_initial();
    RESTORE_FLAGS = 1;
    MARK_ALL_KEY = 589;
    UNMARK_ALL_KEY = 597;
    TOGGLE_ALL_KEY = 596;
    MARK_KEY = 290;
    MULTI_ADD_KEY = 261;
    COPY_KEY = 579;
    set30(MSG_ADDED, INIT_MSG_ADDED);
    set30(MSG_CHANGED, INIT_MSG_CHANGED);
    set30(MSG_DELETE, INIT_MSG_DELETE);
    MSG_BLANK[0] = ' ';
    set30(MSG_VIEW_ONLY, INIT_MSG_VIEW_ONLY);
    set30(MSG_MULTI_ADD, INIT_MSG_MULTI_ADD);
    set30(MSG_DUPLICATE, INIT_MSG_DUPLICATE);
    set30(REPORT_DEVICE, BLANK30);
    PAGE_NO = 71;
    LINE_NO = 0;
    PAGES_PRINTED = 0;
    text(PRINTER_PORT, "LPT1");
    PERIOD_START = PERIOD_END = 0;
    blank_out(PERIOD_TEXT);
    blank_out(HEADING_NAME);
    FIRST_CHECK = LAST_CHECK = Dec{0, 0};
    AS_OF_DATE = 0;
    BANK_BALANCE = Dec{0, 2};
    blank_out(BANK_ADJ_TEXT1);
    blank_out(BANK_ADJ_TEXT2);
    blank_out(BOOK_ADJ_TEXT1);
    blank_out(BOOK_ADJ_TEXT2);
    BANK_ADJ_AMOUNT1 = BANK_ADJ_AMOUNT2 = BOOK_ADJ_AMOUNT1 = BOOK_ADJ_AMOUNT2 = Dec{0, 2};
    TRANSIT_TOTAL = OUTSTANDING_TOTAL = ADJ_BANK_BALANCE = Dec{0, 2};
    MENU_LEVEL = 0;
    CASH_DIVISOR = ALLOC_LIMIT = Dec{0, 2};
}

// The seven file declarations, each row bound to its record-buffer member,
// and the shared globals.
#include "records.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "fixstr.h"

namespace {

// Lays out the data files' records and keys as constant tables, then gives storage to the record
// buffers and the globals that procedures share. A Key names a DataFile and a key number; the
// DataFile leads to its FileDecl, which holds the rows, keys and codec, and to the one buffer its
// records pass through. Most of these links are positions counted from 1, so the order of rows and
// of keys is part of the meaning. Start values stand twice, in the initialisers and in
// records_reset, and the two must agree. Nothing here opens or reads a file.
constexpr uint16_t FILE_ATTRS = DF_ATTR_RECLAIM | DF_ATTR_CREATE;  // 0x00A0
constexpr uint8_t UNIQUE = KEY_ATTR_NOCASE;                        // 0x20
// Differs from UNIQUE only by the KEY_ATTR_DUP bit, 0x20 | 0x10 = 0x30. Both carry
// KEY_ATTR_NOCASE, including on keys made only of numbers.
constexpr uint8_t DUPS = KEY_ATTR_NOCASE | KEY_ATTR_DUP;           // 0x30

// A file's declaration from its rows and keys; the rows must lay out
// exactly `length` bytes.
#define FILE_DECL(var, file, prefix, length, fields, keys, n_keys)                                  \
    static_assert(df_layout_exact(fields, length));                                                 \
    constexpr DfCodec var##_CODEC = df_codec_of(fields);                                            \
    const FileDecl var = {file, prefix,        FILE_ATTRS,  length, fields, (int)std::size(fields), \
                          keys, (int)(n_keys), &var##_CODEC}

// ---- REGISTER ----
constexpr FieldDecl REG_FIELDS[] = {
    DF_FIELD(RegRecord, DATE, FT_LONG, "REG:DATE", 0, 4, 0, 0),
    DF_FIELD(RegRecord, PAYEE, FT_STRING, "REG:PAYEE", 4, 25, 0, 0),
    DF_FIELD(RegRecord, STREET, FT_STRING, "REG:STREET", 29, 25, 0, 0),
    DF_FIELD(RegRecord, CSZ, FT_STRING, "REG:CSZ", 54, 25, 0, 0),
    DF_FIELD(RegRecord, REFERENCE, FT_STRING, "REG:REFERENCE", 79, 25, 0, 0),
    DF_FIELD(RegRecord, CHE_AMOUNT, FT_DECIMAL, "REG:CHE_AMOUNT", 104, 4, 5, 2),
    DF_FIELD(RegRecord, DEP_AMOUNT, FT_DECIMAL, "REG:DEP_AMOUNT", 108, 5, 7, 2),
    DF_FIELD(RegRecord, MARK, FT_BYTE, "REG:MARK", 113, 1, 0, 0),
    DF_FIELD(RegRecord, ACCT, FT_DECIMAL, "REG:ACCT", 114, 2, 3, 0),
    DF_FIELD(RegRecord, ID_NO, FT_DECIMAL, "REG:ID_NO", 116, 3, 5, 0),
    DF_FIELD(RegRecord, BANK, FT_STRING, "REG:BANK", 119, 20, 0, 0),
};
// The braces hold row numbers in REG_FIELDS, counted from 1: DATE is row 1, PAYEE row 2 and ID_NO
// row 10. Putting a row in before ID_NO would make {10} point at another field, and the layout
// assertion would not notice, since it checks the rows and not the keys. REG:DATE_KEY ends with
// ID_NO, so entries of one day come in I.D. number order.
const KeyDecl REG_KEYS[] = {
    {"REG:ID_NO_KEY", UNIQUE, 1, {10}},
    {"REG:PAYEE_KEY", DUPS, 1, {2}},
    {"REG:DATE_KEY", DUPS, 2, {1, 10}},
};
// The length is the end of the last row: BANK starts at 119 and takes 20 bytes, giving 139. A
// changed size means moving every later offset and this figure together, or the build stops at the
// assertion.
FILE_DECL(REGISTER_DECL, "REGISTER.DAT", "REG", 139, REG_FIELDS, REG_KEYS, std::size(REG_KEYS));

// ---- PAYEE ----
constexpr FieldDecl PAY_FIELDS[] = {
    df_group("PAY:PAYEE", 0, 75),
    DF_FIELD(PayRecord, NAME, FT_STRING, "PAY:NAME", 0, 25, 0, 0),
    DF_FIELD(PayRecord, ADDRESS, FT_STRING, "PAY:ADDRESS", 25, 25, 0, 0),
    DF_FIELD(PayRecord, CSZ, FT_STRING, "PAY:CSZ", 50, 25, 0, 0),
};
// The group is row 1 of PAY_FIELDS, so NAME, ADDRESS and CSZ are rows 2, 3 and 4. The key takes
// the three parts and not the group.
const KeyDecl PAY_KEYS[] = {{"PAY:COMBO_KEY", DUPS, 3, {2, 3, 4}}};
// The group lies over the same bytes as its three fields, so the record is 3 x 25 = 75 bytes, not
// 150.
FILE_DECL(PAYEE_DECL, "PAYEE.DAT", "PAY", 75, PAY_FIELDS, PAY_KEYS, std::size(PAY_KEYS));

// ---- ACCOUNTS ----
constexpr FieldDecl ACC_FIELDS[] = {
    DF_FIELD(AccRecord, NAME, FT_STRING, "ACC:NAME", 0, 25, 0, 0),
    DF_FIELD(AccRecord, ACCT, FT_DECIMAL, "ACC:ACCT", 25, 2, 3, 0),
};
// Both keys are unique, so neither an account name nor an account number may occur twice in the
// file.
const KeyDecl ACC_KEYS[] = {
    {"ACC:NAME_KEY", UNIQUE, 1, {1}},
    {"ACC:ACCT_KEY", UNIQUE, 1, {2}},
};
FILE_DECL(ACCOUNTS_DECL, "ACCOUNTS.DAT", "ACC", 27, ACC_FIELDS, ACC_KEYS, std::size(ACC_KEYS));

// ---- BEG_BAL ----
constexpr FieldDecl BEG_FIELDS[] = {
    DF_FIELD(BegRecord, BEG_BAL, FT_DECIMAL, "BEG:BEG_BAL", 0, 5, 7, 2),
    DF_FIELD(BegRecord, BANK, FT_STRING, "BEG:BANK", 5, 20, 0, 0),
};
// Row 2 (BANK) comes before row 1 (BEG_BAL), the reverse of their order in the record, so the
// entries of one bank stand together, ordered by balance.
const KeyDecl BEG_KEYS[] = {{"BEG:BANK_KEY", DUPS, 2, {2, 1}}};
FILE_DECL(BEG_BAL_DECL, "BEG_BAL.DAT", "BEG", 25, BEG_FIELDS, BEG_KEYS, std::size(BEG_KEYS));

// ---- CATEGORY ----
constexpr FieldDecl CAT_FIELDS[] = {
    DF_FIELD(CatRecord, ID_NO, FT_DECIMAL, "CAT:ID_NO", 0, 3, 5, 0),
    DF_FIELD(CatRecord, DATE, FT_LONG, "CAT:DATE", 3, 4, 0, 0),
    DF_FIELD(CatRecord, CHE_AMOUNT, FT_DECIMAL, "CAT:CHE_AMOUNT", 7, 5, 7, 2),
    DF_FIELD(CatRecord, ACCT, FT_DECIMAL, "CAT:ACCT", 12, 2, 3, 0),
    DF_FIELD(CatRecord, DEPT, FT_STRING, "CAT:DEPT", 14, 10, 0, 0),
    DF_FIELD(CatRecord, PAYEE, FT_STRING, "CAT:PAYEE", 24, 25, 0, 0),
    DF_FIELD(CatRecord, BANK, FT_STRING, "CAT:BANK", 49, 20, 0, 0),
    DF_FIELD(CatRecord, TAX, FT_STRING, "CAT:TAX", 69, 1, 0, 0),
};
// The position in this list is the key number that the CAT_ Key objects below use. {5, 4} is DEPT
// then ACCT, and {4, 1} is ACCT then ID_NO. CAT:DATE_KEY is {1, 2}: it leads with ID_NO, so it
// gives date order only within one I.D. number and cannot walk the whole file by date.
const KeyDecl CAT_KEYS[] = {
    {"CAT:ACCT_KEY", DUPS, 1, {4}},    {"CAT:ID_NO_KEY", DUPS, 1, {1}},    {"CAT:DEPT_KEY", DUPS, 2, {5, 4}},
    {"CAT:DATE_KEY", DUPS, 2, {1, 2}}, {"CAT:ACCT_KEY2", DUPS, 2, {4, 1}},
};
// CHE_AMOUNT here has 7 whole digits in 5 bytes, where the REGISTER field of the same name has 5
// digits in 4 bytes. An amount that fits this file may therefore be too large for a check in
// REGISTER.
FILE_DECL(CATEGORY_DECL, "CATEGORY.DAT", "CAT", 70, CAT_FIELDS, CAT_KEYS, std::size(CAT_KEYS));

// ---- BANKS ----
constexpr FieldDecl BAN_FIELDS[] = {DF_FIELD(BanRecord, NAME, FT_STRING, "BAN:NAME", 0, 20, 0, 0)};
// Duplicates are allowed, so the key itself does not keep two banks from having the same name.
const KeyDecl BAN_KEYS[] = {{"BAN:NAME_KEY", DUPS, 1, {1}}};
FILE_DECL(BANKS_DECL, "BANKS.DAT", "BAN", 20, BAN_FIELDS, BAN_KEYS, std::size(BAN_KEYS));

// ---- CONTROL ----
constexpr FieldDecl CON_FIELDS[] = {
    DF_FIELD(ConRecord, BANK, FT_STRING, "CON:BANK", 0, 20, 0, 0),
    DF_FIELD(ConRecord, NAME, FT_STRING, "CON:NAME", 20, 25, 0, 0),
    DF_FIELD(ConRecord, PERIOD, FT_STRING, "CON:PERIOD", 45, 35, 0, 0),
    DF_FIELD(ConRecord, START_DATE, FT_LONG, "CON:START_DATE", 80, 4, 0, 0),
    DF_FIELD(ConRecord, END_DATE, FT_LONG, "CON:END_DATE", 84, 4, 0, 0),
};
// A file without keys passes nullptr and 0. The macro takes the count as its own argument because
// std::size cannot be applied to nullptr.
FILE_DECL(CONTROL_DECL, "CONTROL.DAT", "CON", 88, CON_FIELDS, nullptr, 0);

// Zero with a fixed number of decimal places: dec0(2) is 0.00. The places belong to the value, so
// a money field has to be given them even when it is zero.
constexpr Dec dec0(int places) { return Dec{0, places}; }

// Fills the whole array and leaves no terminator; N comes from the array's type, so a pointer will
// not compile. The loop keeps it usable in constant expressions, where memset is not allowed.
template <size_t N>
constexpr void blank(char (&a)[N]) {
    for (auto& c : a) c = ' ';
}

// Value-initialisation clears DATE and MARK, and the strings are then blanked because an empty
// STRING field is spaces, not zero bytes. Only the two amounts need their 2 places set; ACCT and
// ID_NO are whole numbers. A new string or money field must be added here too.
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
// TAX is a one-character string, so it starts as a space and not as a zero byte. ID_NO and ACCT
// have no places and keep their initialised value.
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
// START_DATE and END_DATE are day numbers and stay 0, while the three texts become blanks.
constexpr ConRecord con_blank() {
    ConRecord r{};
    blank(r.BANK);
    blank(r.NAME);
    blank(r.PERIOD);
    return r;
}

// Copies up to the terminator or the end of the array, then pads with blanks. With N = 30, "View
// record ONLY" gives 16 characters and 14 blanks. A longer text is cut off without notice, and one
// of exactly N characters gets no padding; no terminator is stored in either case.
template <size_t N>
constexpr void text(char (&a)[N], const char* s) {
    size_t i = 0;
    for (; i < N && s[i]; i++) a[i] = s[i];
    for (; i < N; i++) a[i] = ' ';
}

// A function cannot return an array, so the 30 characters travel inside a struct. This lets str30
// build the message constants at compile time.
struct Str30 {
    char c[30];
};
constexpr Str30 str30(const char* s) {
    Str30 r{};
    text(r.c, s);
    return r;
}

// Switches on all six permissions and options. MARK_SYMBOL is three screen characters without a
// terminator; 0x11 is a code in the DOS character set, not an ASCII letter.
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

// Each initialiser is a constant expression, so the buffers hold their blank values before any
// run-time initialiser of another source file can look at them.
RegRecord REG = reg_blank();
PayRecord PAY = pay_blank();
AccRecord ACC = acc_blank();
BegRecord BEG = beg_blank();
CatRecord CAT = cat_blank();
BanRecord BAN = ban_blank();
ConRecord CON = con_blank();

// Each DataFile keeps the address of its buffer. A buffer must therefore be refilled in place, as
// records_reset does by assignment, and its type must be the one named in the rows of the
// declaration beside it.
DataFile REGISTER = {&REGISTER_DECL, &REG, nullptr};
DataFile PAYEE = {&PAYEE_DECL, &PAY, nullptr};
DataFile ACCOUNTS = {&ACCOUNTS_DECL, &ACC, nullptr};
DataFile BEG_BAL = {&BEG_BAL_DECL, &BEG, nullptr};
DataFile CATEGORY = {&CATEGORY_DECL, &CAT, nullptr};
DataFile BANKS = {&BANKS_DECL, &BAN, nullptr};
DataFile CONTROL = {&CONTROL_DECL, &CON, nullptr};

// The number is the key's place in the file's key list, counted from 1: 3 for REG_DATE_KEY is the
// third entry of REG_KEYS. Reordering a list without changing these numbers would make a procedure
// walk the file in another order, and the compiler would not object.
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

// The same index must mean the same file in this array and in DATA_FILE_NAMES, so an added or
// moved file has to change in both.
DataFile* const DATA_FILES[N_DATA_FILES] = {&REGISTER, &PAYEE, &ACCOUNTS, &BEG_BAL, &CATEGORY, &BANKS, &CONTROL};
const char* const DATA_FILE_NAMES[N_DATA_FILES] = {"REGISTER", "PAYEE", "ACCOUNTS", "BEG_BAL",
                                                   "CATEGORY", "BANKS", "CONTROL"};

int16_t ACTION = 0;
// Spelled out by character because a string literal also needs room for its terminator: 30
// characters would not fit in char[30].
char MESSAGE[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BANK_NAME[20] = {' ', ' ', ' ', 'S', 'e', 'l', 'e', 'c', 't', ' ',
                      'a', ' ', 'B', 'A', 'N', 'K', ' ', ' ', ' ', ' '};
// The second number is the decimal places: 2 for money, 0 for whole numbers such as LAST_ID_NO.
Dec BEGIN_BALANCE = {0, 2};
Dec ENDING_BALANCE = {0, 2};
Dec LAST_ID_NO = {0, 0};
MemTable<AddedEntry> ADDED_ENTRIES;
FormFlags FORM_FLAGS = form_flags_initial();
uint8_t RESTORE_FLAGS = 1;
// These key codes are variables, not constants, so a procedure can change them while the program
// runs. records_reset repeats the numbers, and a new default has to be entered there as well.
int16_t MARK_ALL_KEY = 589;
int16_t UNMARK_ALL_KEY = 597;
int16_t TOGGLE_ALL_KEY = 596;
int16_t MARK_KEY = 290;
int16_t MULTI_ADD_KEY = 261;
int16_t COPY_KEY = 579;
namespace {
// Unchanging copies of the message texts, from which records_reset restores the writable MSG_
// globals. A wording changed in only one of the two places would switch after the first reset.
constexpr Str30 INIT_MSG_ADDED = str30("Record will be Added");
constexpr Str30 INIT_MSG_CHANGED = str30("Record will be Changed");
constexpr Str30 INIT_MSG_DELETE = str30("Press Enter to Delete");
constexpr Str30 INIT_MSG_VIEW_ONLY = str30("View record ONLY");
constexpr Str30 INIT_MSG_MULTI_ADD = str30("Add Multiple Records");
constexpr Str30 INIT_MSG_DUPLICATE = str30("Creates Duplicate");
constexpr Str30 BLANK30 = str30("");
}  // namespace
char MSG_ADDED[30] = {'R', 'e', 'c', 'o', 'r', 'd', ' ', 'w', 'i', 'l', 'l', ' ', 'b', 'e', ' ',
                      'A', 'd', 'd', 'e', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_CHANGED[30] = {'R', 'e', 'c', 'o', 'r', 'd', ' ', 'w', 'i', 'l', 'l', ' ', 'b', 'e', ' ',
                        'C', 'h', 'a', 'n', 'g', 'e', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_DELETE[30] = {'P', 'r', 'e', 's', 's', ' ', 'E', 'n', 't', 'e', 'r', ' ', 't', 'o', ' ',
                       'D', 'e', 'l', 'e', 't', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_BLANK[1] = {' '};
char MSG_VIEW_ONLY[30] = {'V', 'i', 'e', 'w', ' ', 'r', 'e', 'c', 'o', 'r', 'd', ' ', 'O', 'N', 'L',
                          'Y', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_MULTI_ADD[30] = {'A', 'd', 'd', ' ', 'M', 'u', 'l', 't', 'i', 'p', 'l', 'e', ' ', 'R', 'e',
                          'c', 'o', 'r', 'd', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char MSG_DUPLICATE[30] = {'C', 'r', 'e', 'a', 't', 'e', 's', ' ', 'D', 'u', 'p', 'l', 'i', 'c', 'a',
                          't', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char REPORT_DEVICE[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
int16_t PAGE_NO = 71;
int16_t LINE_NO = 0;
int32_t PAGES_PRINTED = 0;
// The four letters fill the array completely, so it must be used with its length and never as a C
// string.
char PRINTER_PORT[4] = {'L', 'P', 'T', '1'};
int32_t PERIOD_START = 0;
int32_t PERIOD_END = 0;
char PERIOD_TEXT[35] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char HEADING_NAME[35] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
Dec FIRST_CHECK = {0, 0};
Dec LAST_CHECK = {0, 0};
int32_t AS_OF_DATE = 0;
Dec BANK_BALANCE = {0, 2};
char BANK_ADJ_TEXT1[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BANK_ADJ_TEXT2[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BOOK_ADJ_TEXT1[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
char BOOK_ADJ_TEXT2[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
Dec BANK_ADJ_AMOUNT1 = {0, 2};
Dec BANK_ADJ_AMOUNT2 = {0, 2};
Dec BOOK_ADJ_AMOUNT1 = {0, 2};
Dec BOOK_ADJ_AMOUNT2 = {0, 2};
Dec TRANSIT_TOTAL = {0, 2};
Dec OUTSTANDING_TOTAL = {0, 2};
Dec ADJ_BANK_BALANCE = {0, 2};
// 0 is neither of the direction requests 1 and 2, so at the start no move to a neighbouring
// pull-down is pending.
uint8_t MENU_LEVEL = 0;
Dec CASH_DIVISOR = {0, 2};
Dec ALLOC_LIMIT = {0, 2};

namespace {
// Both sides are exactly 30 bytes by their types, so the copy can neither run over nor leave old
// characters behind.
void set30(char (&dst)[30], const Str30& s) { std::memcpy(dst, s.c, 30); }
template <size_t N>
void blank_out(char (&a)[N]) {
    std::memset(a, ' ', N);
}

}  // namespace

// Assigns in place, so the addresses held by the DataFile objects stay valid. The DataFile and Key
// objects themselves are left alone: an open file is not closed, and only its buffer is blanked. A
// global added to this file needs a line here, or its value will carry over past a reset.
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
    // A chained assignment gives both the value and the places, so only globals with the same
    // number of places may share one; LAST_ID_NO, with 0 places, has its own line.
    BEGIN_BALANCE = ENDING_BALANCE = Dec{0, 2};
    LAST_ID_NO = Dec{0, 0};
    // The table is released through mt_free, where the plain globals are simply assigned. Entries
    // collected before the call are gone after it.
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

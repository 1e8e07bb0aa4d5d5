// The seven data files of the program, their record buffers and keys, and
// the globals that the procedures share while the program runs.
//
// Each file has one record buffer, global to the program: every procedure
// reads and writes the same buffer, and an operation that reads a record
// overwrites it. Procedures save what they need before calling another
// procedure that may read the same file.
//
// Field REG:CHE_AMOUNT is REG.CHE_AMOUNT; key REG:ID_NO_KEY is
// REG_ID_NO_KEY; the file REGISTER.DAT is REGISTER. STRING(n) members are
// char[n], blank-padded, no terminator (fs_set / fs_get); DECIMAL members
// are Dec at the field's places; the codec of each file converts the buffer
// to and from the exact bytes on disk.
#pragma once

#include <cstdint>

#include "datafile.h"
#include "decimal.h"
#include "memtable.h"

// ---- REGISTER.DAT: one check or deposit of one bank account (139 bytes) ----
struct RegRecord {
    int32_t DATE;    // day number
    char PAYEE[25];  // payee of a check; description of a deposit
    char STREET[25];
    char CSZ[25];
    char REFERENCE[25];  // memo text
    Dec CHE_AMOUNT;      // DECIMAL(7,2): amount of a check, 0 for a deposit
    Dec DEP_AMOUNT;      // DECIMAL(9,2): amount of a deposit, 0 for a check
    uint8_t MARK;        // 1 cleared by the bank, 0 outstanding
    Dec ACCT;            // DECIMAL(3,0): account of a deposit
    Dec ID_NO;           // DECIMAL(5,0): I.D. number, unique over all banks
    char BANK[20];       // BAN:NAME of the entry's bank account
};
extern RegRecord REG;
extern DataFile REGISTER;
extern Key REG_ID_NO_KEY;  // unique
extern Key REG_PAYEE_KEY;  // duplicates
extern Key REG_DATE_KEY;   // DATE then ID_NO, duplicates

// ---- PAYEE.DAT: payees with their addresses (75 bytes) ----
// PAY:PAYEE is the group of the three fields, 75 bytes.
struct PayRecord {
    char NAME[25];
    char ADDRESS[25];
    char CSZ[25];
};
extern PayRecord PAY;
extern DataFile PAYEE;
extern Key PAY_COMBO_KEY;  // NAME, ADDRESS, CSZ, duplicates

// ---- ACCOUNTS.DAT: the chart of accounts (27 bytes) ----
struct AccRecord {
    char NAME[25];
    Dec ACCT;  // DECIMAL(3,0)
};
extern AccRecord ACC;
extern DataFile ACCOUNTS;
extern Key ACC_NAME_KEY;  // unique
extern Key ACC_ACCT_KEY;  // unique

// ---- BEG_BAL.DAT: beginning balance of each bank account (25 bytes) ----
struct BegRecord {
    Dec BEG_BAL;  // DECIMAL(9,2)
    char BANK[20];
};
extern BegRecord BEG;
extern DataFile BEG_BAL;
extern Key BEG_BANK_KEY;  // BANK then BEG_BAL, duplicates

// ---- CATEGORY.DAT: allocation lines (70 bytes) ----
struct CatRecord {
    Dec ID_NO;  // DECIMAL(5,0): REG:ID_NO of the entry
    int32_t DATE;
    Dec CHE_AMOUNT;  // DECIMAL(9,2)
    Dec ACCT;        // DECIMAL(3,0)
    char DEPT[10];   // "OUTFLOW" or "INCOME"
    char PAYEE[25];
    char BANK[20];
    char TAX[1];
};
extern CatRecord CAT;
extern DataFile CATEGORY;
extern Key CAT_ACCT_KEY;  // all five allow duplicates
extern Key CAT_ID_NO_KEY;
extern Key CAT_DEPT_KEY;   // DEPT then ACCT
extern Key CAT_DATE_KEY;   // ID_NO then DATE
extern Key CAT_ACCT_KEY2;  // ACCT then ID_NO

// ---- BANKS.DAT: the bank accounts (20 bytes) ----
struct BanRecord {
    char NAME[20];
};
extern BanRecord BAN;
extern DataFile BANKS;
extern Key BAN_NAME_KEY;  // duplicates

// ---- CONTROL.DAT: the defaults, always record 1 (88 bytes, no key) ----
struct ConRecord {
    char BANK[20];
    char NAME[25];
    char PERIOD[35];
    int32_t START_DATE;
    int32_t END_DATE;
};
extern ConRecord CON;
extern DataFile CONTROL;

// The seven files in the order start-up opens them.
constexpr int N_DATA_FILES = 7;
extern DataFile* const DATA_FILES[N_DATA_FILES];
// "REGISTER", "PAYEE", ... as start-up shows them.
extern const char* const DATA_FILE_NAMES[N_DATA_FILES];

// ---- Shared globals ----
struct AddedEntry {
    int32_t RECNO;
    uint8_t FLAG1;  // used by the allocation window
    uint8_t FLAG2;
};

struct FormFlags {
    uint8_t ADD_ALLOWED;
    uint8_t MULTI_ADD;
    uint8_t BLANK_NEW;
    uint8_t DELETE_ALLOWED;
    uint8_t CHANGE_ALLOWED;
    uint8_t UPDATE_ALLOWED;
    uint8_t RESERVED;  // the seventh flag byte of the group
    char MARK_SYMBOL[3];
};

extern int16_t ACTION;
extern char MESSAGE[30];
extern char BANK_NAME[20];
extern Dec BEGIN_BALANCE;   // DECIMAL(9,2)
extern Dec ENDING_BALANCE;  // DECIMAL(9,2)
extern Dec LAST_ID_NO;      // DECIMAL(5,0)
extern MemTable<AddedEntry> ADDED_ENTRIES;
extern FormFlags FORM_FLAGS;
extern uint8_t RESTORE_FLAGS;
extern int16_t MARK_ALL_KEY;
extern int16_t UNMARK_ALL_KEY;
extern int16_t TOGGLE_ALL_KEY;
extern int16_t MARK_KEY;
extern int16_t MULTI_ADD_KEY;
extern int16_t COPY_KEY;
extern char MSG_ADDED[30];
extern char MSG_CHANGED[30];
extern char MSG_DELETE[30];
extern char MSG_BLANK[1];
extern char MSG_VIEW_ONLY[30];
extern char MSG_MULTI_ADD[30];
extern char MSG_DUPLICATE[30];
extern char REPORT_DEVICE[30];
extern int16_t PAGE_NO;
extern int16_t LINE_NO;
extern int32_t PAGES_PRINTED;
extern char PRINTER_PORT[4];
extern int32_t PERIOD_START;
extern int32_t PERIOD_END;
extern char PERIOD_TEXT[35];
extern char HEADING_NAME[35];
extern Dec FIRST_CHECK;  // DECIMAL(5,0)
extern Dec LAST_CHECK;
extern int32_t AS_OF_DATE;
extern Dec BANK_BALANCE;  // DECIMAL(9,2)
extern char BANK_ADJ_TEXT1[30];
extern char BANK_ADJ_TEXT2[30];
extern char BOOK_ADJ_TEXT1[30];
extern char BOOK_ADJ_TEXT2[30];
extern Dec BANK_ADJ_AMOUNT1;  // DECIMAL(9,2), signed
extern Dec BANK_ADJ_AMOUNT2;
extern Dec BOOK_ADJ_AMOUNT1;
extern Dec BOOK_ADJ_AMOUNT2;
extern Dec TRANSIT_TOTAL;      // DECIMAL(9,2)
extern Dec OUTSTANDING_TOTAL;  // DECIMAL(7,2)
extern Dec ADJ_BANK_BALANCE;   // DECIMAL(9,2)
extern uint8_t MENU_LEVEL;
extern Dec CASH_DIVISOR;  // DECIMAL(7,2)
extern Dec ALLOC_LIMIT;   // DECIMAL(7,2)

// Puts every record buffer and global back to its start-up value (the
// globals are also initialised so at load time; tests call this between
// cases).
void records_reset();

// ---- Checking and repairing from the command line ----
// Opens the seven files in dir without changing them and verifies every key
// file against the records, each data file's own structure and unique keys,
// then the books' consistency (bookcheck.h); prints one line per problem.
// With repair, after a copy of dir is saved, the structure is mended,
// disagreeing keys rebuilt (filecheck.h) and the books' problems that can be
// fixed without guessing fixed. Returns 1 when there is any problem (left),
// 0 when all is well; 1 at once, with one line, while another copy has the
// books open.
int CHECK_FILES(const char* dir, bool repair = false);
// The files alone, as CHECK_FILES checks them, without the books'
// consistency: what a restore needs of a backup. Books that an older
// program left with findings for a person (a check without lines, say)
// are still books to restore. The second argument is not used.
int CHECK_FILE_STRUCTURE(const char* dir, bool);
// Runs BUILD on every file in dir (creating missing files first). Returns 0,
// or stops the program as BUILD does; 1 with a line per value before
// anything is rebuilt when a unique key would hold a value twice, or when
// another copy has the books open.
int REBUILD_KEYS(const char* dir);

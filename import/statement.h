// A bank statement read from a file: OFX 1.x (SGML) and 2.x (XML), QFX,
// QIF (bank and cash accounts) and CSV with a column map, all read into the
// same statement-line record.
//
// Every reader reads the whole file before it answers: a file that cannot
// be read as a whole gives an error naming the line and no statement, so
// nothing is ever written from half a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum ImpFormat { IMP_FMT_UNKNOWN, IMP_FMT_OFX, IMP_FMT_QIF, IMP_FMT_CSV };

// One line of the statement. Amounts are signed cents: below zero money
// left the account (a check), above zero it came in (a deposit).
struct ImpLine {
    int line_no = 0;   // line of the file where the transaction starts
    int32_t date = 0;  // day number
    int64_t cents = 0;
    std::string number;  // check number as written ("" for none)
    std::string payee;
    std::string memo;
    std::string fitid;  // the bank's transaction identity (OFX only)
    std::string ident;  // identity remembered against re-import
};

struct ImpStatement {
    ImpFormat format = IMP_FMT_UNKNOWN;
    std::string account;       // the bank's account number (OFX), "" when the file has none
    bool has_balance = false;  // closing balance and its date (OFX LEDGERBAL)
    int64_t balance_cents = 0;
    int32_t balance_date = 0;
    std::vector<ImpLine> lines;
};

// How the columns of one bank's CSV are read. Columns count from 1; 0 is
// "not in the file".
struct ImpCsvMap {
    int date = 0;
    int amount = 0;  // one signed column, or
    int debit = 0;   // money out and money in in two columns
    int credit = 0;
    int payee = 0;
    int number = 0;
    int memo = 0;
    std::string date_format = "%m/%d/%Y";
    int skip = 0;  // heading lines before the first transaction
    char decimal = '.';
    char thousands = 0;  // 0: an amount with a group separator is refused
    char delimiter = ',';
};

// Reads "key = value" lines into *map. False with *err naming the line.
bool imp_parse_map(std::string_view text, ImpCsvMap* map, std::string* err);
bool imp_read_map(const std::string& path, ImpCsvMap* map, std::string* err);
// The map as imp_parse_map reads it back.
std::string imp_map_text(const ImpCsvMap& map);

// OFX when the text carries an OFX header or an <OFX> element, QIF when its
// first line is a "!Type:" / "!Account" / "!Option" header; otherwise CSV.
ImpFormat imp_detect_format(std::string_view text);
const char* imp_format_name(ImpFormat f);

// The whole statement of the file at path. fmt IMP_FMT_UNKNOWN takes the
// format from the content; a CSV needs map. False with *err ("line N: ...")
// when the file cannot be read as a whole; *out is then empty.
// A file of several accounts is refused unless `account` picks one: the
// account's name in a QIF file, its ACCTID in an OFX file.
bool imp_read_statement(const std::string& path, ImpFormat fmt, const ImpCsvMap* map, ImpStatement* out,
                        std::string* err, const std::string& account = "");

// The readers of one format, over the text of the file (OFX also needs the
// path: its library reads the file itself).
bool imp_parse_ofx(const std::string& path, std::string_view text, ImpStatement* out, std::string* err,
                   const std::string& acctid = "");
bool imp_parse_qif(std::string_view text, ImpStatement* out, std::string* err, const std::string& account_name = "");
bool imp_parse_csv(std::string_view text, const ImpCsvMap& map, ImpStatement* out, std::string* err);

// Gives every line its identity: the bank's transaction identity where the
// file has one, else a hash of date, amount, number and payee with a count
// that tells identical lines of one statement apart.
void imp_assign_identities(ImpStatement* st);

// ---- Pieces shared by the readers ----
// A money amount with at most two places. The sign may lead; a group
// separator is accepted only when `thousands` names it, and then only in
// groups of three; parentheses are refused. False with *why.
bool imp_parse_amount(std::string_view text, char decimal, char thousands, int64_t* cents, std::string* why);
// A date read by a strftime-like format of %d %m %Y %y %b and literal
// characters; 0 when the text does not fit the format or is no date.
int32_t imp_parse_date(std::string_view text, std::string_view format);
// A format imp_parse_date can read; false names what is wrong in *why.
bool imp_date_format_ok(std::string_view format, std::string* why);
// A two-digit year in the hundred years that end twenty years from now.
int imp_full_year(int two_digit);
// The text cut to printable ASCII: control bytes and bytes above 126 from
// a statement never reach the terminal, the books or a report.
std::string imp_clean_text(std::string_view s);
// The character set a statement's text is written in: the one its header
// declares (OFX CHARSET or ENCODING, the XML declaration), else UTF-8 when
// the text reads as UTF-8, else Windows-1252 (of which Latin-1's letters
// are a part).
enum ImpCharset { IMP_CS_UTF8, IMP_CS_1252 };
ImpCharset imp_statement_charset(std::string_view text);
// A payee or memo of the statement as the books keep text: code page 437
// where the letter is there ("Bäckerei"), '?' where it is not; control
// characters become blanks. Trimmed.
std::string imp_book_text(std::string_view s, ImpCharset cs);
std::string imp_cents_text(int64_t cents);  // "-1234.50"

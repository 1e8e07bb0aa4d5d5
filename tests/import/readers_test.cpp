// The statement readers: every format the tests write gives the same
// statement lines, and every bad file is refused naming its line.
#include <gtest/gtest.h>

#include <chrono>

#include "import_fixture.h"

namespace imptest {
namespace {

// Built when a test runs: the calendar's tables are not ready while
// statics are being made.
std::vector<Txn> txns() {
    // The rows are chosen to be hard to tell apart. T77 and t77 differ only in letter case, and
    // the last two rows agree in all but date and bank identity. The first row alone has a check
    // number, and its memo holds an ampersand, which the OFX files have to carry through.
    return {
        {day(2026, 11, 3), -4512, "1001", "Acme Hardware", "nails & glue", "T1001"},
        {day(2026, 11, 5), 250000, "", "Payroll Dept", "November", "T77"},
        {day(2026, 11, 9), -1999, "", "City Water", "bill 11", "t77"},
        {day(2026, 11, 30), -1999, "", "City Water", "bill 11", "T90"},
    };
}

class Readers : public ImportTest {};

// Writes the same transactions in eight files and reads each with the format left unknown, so the
// reader has to work it out. Only the CSV cases bring a column map.
TEST_F(Readers, EveryFormatGivesTheSameLines) {
    const std::vector<Txn> TXNS = txns();
    struct Case {
        const char* name;
        std::string text;
        std::string map;  // CSV only
        // Also stands for the balance and the account number, which are expected from the same
        // three OFX files and from no other.
        bool has_fitid;
    };
    const Case cases[] = {
        {"ofx1.ofx", ofx_statement(TXNS, 123456, day(2026, 11, 30), false), "", true},
        {"ofx2.ofx", ofx_statement(TXNS, 123456, day(2026, 11, 30), true), "", true},
        {"bank.qfx", ofx_statement(TXNS, 123456, day(2026, 11, 30), false, true), "", true},
        {"bank.qif", qif_statement(TXNS), "", false},
        {"cash.qif", qif_statement(TXNS, "Cash"), "", false},
        {"signed.csv", csv_statement(TXNS, CSV_SIGNED), csv_map(CSV_SIGNED), false},
        {"debcred.csv", csv_statement(TXNS, CSV_DEBIT_CREDIT), csv_map(CSV_DEBIT_CREDIT), false},
        {"euro.csv", csv_statement(TXNS, CSV_EUROPEAN), csv_map(CSV_EUROPEAN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpCsvMap map;
        std::string err;
        // An empty map text means no map, and the reader is then given a null pointer instead of
        // an unfilled map.
        if (!c.map.empty()) {
            ASSERT_TRUE(imp_parse_map(c.map, &map, &err)) << err;
        }
        ImpStatement st;
        ASSERT_TRUE(imp_read_statement(write_statement(c.name, c.text), IMP_FMT_UNKNOWN, c.map.empty() ? nullptr : &map,
                                       &st, &err))
            << err;
        // The loops below index the lines by the size of TXNS, so a different count has to end the
        // test here.
        ASSERT_EQ(st.lines.size(), TXNS.size());
        for (size_t i = 0; i < TXNS.size(); i++) {
            EXPECT_EQ(st.lines[i].date, TXNS[i].date) << i;
            EXPECT_EQ(st.lines[i].cents, TXNS[i].cents) << i;
            EXPECT_EQ(st.lines[i].number, TXNS[i].number) << i;
            EXPECT_EQ(st.lines[i].payee, TXNS[i].payee) << i;
            EXPECT_EQ(st.lines[i].memo, TXNS[i].memo) << i;
            // Compared exactly, letter case included; formats without a bank identity must leave
            // the field empty.
            EXPECT_EQ(st.lines[i].fitid, c.has_fitid ? TXNS[i].fitid : "") << i;
            EXPECT_GT(st.lines[i].line_no, 0);
        }
        // Identities differ line from line, also where a bank's identities
        // differ only in letter case or two lines of a file are alike.
        for (size_t i = 0; i < st.lines.size(); i++)
            for (size_t j = i + 1; j < st.lines.size(); j++) EXPECT_NE(st.lines[i].ident, st.lines[j].ident);
        // The QIF and CSV files must not claim a balance, since a reader that set the flag would
        // pass off an amount the file never stated.
        EXPECT_EQ(st.has_balance, c.has_fitid);
        if (c.has_fitid) {
            EXPECT_EQ(st.balance_cents, 123456);
            EXPECT_EQ(st.balance_date, day(2026, 11, 30));
            EXPECT_EQ(st.account, "123456789");
        }
    }
}

// A QIF line has no identity from the bank, so equal lines of one file must be told apart by their
// count. The first of them still needs the identity it would have alone, or a file that overlaps
// an earlier one would bring its lines in a second time.
TEST_F(Readers, IdenticalQifLinesAreCountedAndAnOverlappingFileKeepsThem) {
    const std::vector<Txn> TXNS = txns();
    const std::vector<Txn> two_alike = {TXNS[2], TXNS[2]};
    ImpStatement a, b;
    std::string err;
    ASSERT_TRUE(
        imp_read_statement(write_statement("a.qif", qif_statement(two_alike)), IMP_FMT_UNKNOWN, nullptr, &a, &err));
    // Here the repeated transaction comes second, after a different one, which shows that its
    // identity doesn't depend on its place in the file.
    ASSERT_TRUE(imp_read_statement(write_statement("b.qif", qif_statement({TXNS[0], TXNS[2]})), IMP_FMT_UNKNOWN,
                                   nullptr, &b, &err));
    EXPECT_NE(a.lines[0].ident, a.lines[1].ident);
    EXPECT_EQ(a.lines[0].ident, b.lines[1].ident);  // the same line in the next statement
}

// Dates and amounts as the programs that write QIF write them.
TEST_F(Readers, QifFormsOfDatesAndAmounts) {
    struct Case {
        const char* date;
        const char* amount;
        int32_t want_date;
        int64_t want_cents;
    };
    // Slashes put the month first and dots the day, so 1/ 2'26 and 2.1.26 are both January 2. A
    // blank may pad a number, and ' 6 is 2006. With two kinds of separator the last one is the
    // decimal mark. With a single comma the digits behind it decide: 2,500 has three and is two
    // thousand five hundred, 12,50 has two and is twelve and a half.
    const Case cases[] = {
        {"1/ 2'26", "-2,500.00", day(2026, 1, 2), -250000}, {" 1/ 2' 6", "1,234,567.89", day(2006, 1, 2), 123456789},
        {"12/31/2026", "-12.5", day(2026, 12, 31), -1250},  {"2.1.26", "-1.234,56", day(2026, 1, 2), -123456},
        {"02.01.2026", "12,50", day(2026, 1, 2), 1250},     {"31.12'26", "-3,50", day(2026, 12, 31), -350},
        {"2026-01-02", "2,500", day(2026, 1, 2), 250000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.amount);
        ImpStatement st;
        std::string err;
        // The smallest file that holds a transaction: the type heading, then date, amount and
        // payee, closed by the caret. The text goes straight to the QIF parser, with no file
        // written.
        ASSERT_TRUE(imp_parse_qif(std::string("!Type:Bank\nD") + c.date + "\nT" + c.amount + "\nPShop\n^\n", &st, &err))
            << err;
        ASSERT_EQ(st.lines.size(), 1u);
        EXPECT_EQ(st.lines[0].date, c.want_date);
        EXPECT_EQ(st.lines[0].cents, c.want_cents);
    }
}

// OFX of banks that write a decimal comma, in both versions.
TEST_F(Readers, OfxAmountsWithADecimalComma) {
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "SGML");
        std::string text = ofx_statement(
            {{day(2026, 11, 3), -1250, "", "Cafe", "", "E1"}, {day(2026, 11, 4), 123456, "", "Lohn", "", "E2"}}, 98765,
            day(2026, 11, 30), xml);
        // The two transaction amounts and the closing balance, as the statement text spells them
        // with a point.
        for (const char* amount : {"-12.50", "1234.56", "987.65"}) {
            std::string comma = amount;
            comma[comma.find('.')] = ',';
            // Searching with the > in front finds the amount only where it directly follows a tag,
            // and the 1 added steps past that character. Both spellings have the same length, so
            // -12.50 is overwritten in place by -12,50.
            text.replace(text.find(std::string(">") + amount) + 1, comma.size(), comma);
        }
        ImpStatement st;
        std::string err;
        ASSERT_TRUE(imp_read_statement(write_statement("eu.ofx", text), IMP_FMT_UNKNOWN, nullptr, &st, &err)) << err;
        ASSERT_EQ(st.lines.size(), 2u);
        EXPECT_EQ(st.lines[0].cents, -1250);
        EXPECT_EQ(st.lines[1].cents, 123456);
        EXPECT_EQ(st.balance_cents, 98765);
    }
}

// A byte-order mark before a quoted heading, as spreadsheet programs save.
TEST_F(Readers, CsvWithAByteOrderMark) {
    const std::vector<Txn> TXNS = txns();
    ImpCsvMap map;
    std::string err;
    ASSERT_TRUE(imp_parse_map(csv_map(CSV_DEBIT_CREDIT), &map, &err)) << err;
    ImpStatement st;
    // This layout quotes its fields, so a mark left in the text would stand before the opening
    // quote of the first heading.
    ASSERT_TRUE(imp_read_statement(write_statement("bom.csv", "\xEF\xBB\xBF" + csv_statement(TXNS, CSV_DEBIT_CREDIT)),
                                   IMP_FMT_UNKNOWN, &map, &st, &err))
        << err;
    ASSERT_EQ(st.lines.size(), TXNS.size());
    EXPECT_EQ(st.lines[0].cents, TXNS[0].cents);
    EXPECT_EQ(st.lines[0].line_no, 2);
}

// Payees keep their letters in the code page of the books, from the
// character set the file declares or is written in.
TEST_F(Readers, PayeesKeepTheirLetters) {
    // The literal is broken after \x84 because a hex escape takes in every hex digit that follows,
    // and the c of the next letters would be read as part of it.
    const std::string want =
        "B\x84"
        "ckerei M\x81"
        "ller";  // code page 437
    // The same payee as it may arrive: two bytes for each umlaut in UTF-8, one byte in Latin-1 and
    // Windows-1252. Both have to end up as the text in want.
    const std::string utf8 =
                          "B\xC3\xA4"
                          "ckerei M\xC3\xBC"
                          "ller",
                      latin =
                          "B\xE4"
                          "ckerei M\xFC"
                          "ller";
    // PAYEE only holds the place for the bytes each case puts in. The memo is written in UTF-8 and
    // ends with a euro sign.
    const std::vector<Txn> t = {{day(2026, 11, 3), -1250, "", "PAYEE", "Caf\xC3\xA9 \xE2\x82\xAC", "E1"}};
    // Replaces the first PAYEE by the given bytes, five being the length of the placeholder; the
    // text must contain it.
    auto with = [](std::string s, const std::string& payee) {
        s.replace(s.find("PAYEE"), 5, payee);
        return s;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"utf8.qif", with(qif_statement(t), utf8)},
        {"latin.qif", with(qif_statement(t), latin)},
        {"ofx1252.ofx", with(ofx_statement(t, 0, day(2026, 11, 30), false), latin)},
        {"ofxutf8.ofx", with(ofx_statement(t, 0, day(2026, 11, 30), true), utf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, as the cases are const and the memo may have to change. Its nine UTF-8 bytes,
        // three letters, two for the accented e, a blank and three for the euro sign, become six
        // in the single-byte files, where 0x80 is the euro sign of Windows-1252.
        std::string text = c.text;
        // The memo of the 1252 files in their own character set.
        if (std::string(c.name).find("latin") != std::string::npos || std::string(c.name) == "ofx1252.ofx")
            text.replace(text.find("Caf\xC3\xA9 \xE2\x82\xAC"), 9, "Caf\xE9 \x80");
        ImpStatement st;
        std::string err;
        ASSERT_TRUE(imp_read_statement(write_statement(c.name, text), IMP_FMT_UNKNOWN, nullptr, &st, &err)) << err;
        ASSERT_EQ(st.lines.size(), 1u);
        // A wrong guess of the character set would show here, as two wrong letters for an umlaut
        // read bytewise or as a lost one.
        EXPECT_EQ(st.lines[0].payee, want);
        // The accented e becomes 0x82 of code page 437, and the euro sign one question mark, not
        // one for each of its bytes.
        EXPECT_EQ(st.lines[0].memo, "Caf\x82 ?");  // the euro sign is not in the code page
        // The command's report line stays plain ASCII.
        EXPECT_NE(imp_report_line(st.lines[0], ImpPlanLine{}).find("Backerei Muller"), std::string::npos)
            << imp_report_line(st.lines[0], ImpPlanLine{});
    }
}

// An ampersand as banks write it in a payee, beside one written as the
// reference it should be.
TEST_F(Readers, OfxWithABareAmpersand) {
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "SGML");
        // The memo has both kinds in one text. The reference must be decoded and the bare
        // ampersand kept, so a reader that escaped every ampersand beforehand would give back
        // &amp; in the memo.
        const std::string text =
            ofx_statement({{day(2026, 11, 3), -1250, "", "AT&T", "R&amp;D & co", "E1"}}, 0, day(2026, 11, 30), xml);
        ImpStatement st;
        std::string err;
        ASSERT_TRUE(imp_read_statement(write_statement("amp.ofx", text), IMP_FMT_UNKNOWN, nullptr, &st, &err)) << err;
        ASSERT_EQ(st.lines.size(), 1u);
        EXPECT_EQ(st.lines[0].payee, "AT&T");
        EXPECT_EQ(st.lines[0].memo, "R&D & co");
    }
}

// An OFX file of a checking and a savings account's statements: refused
// whole, or read for the account named, with that statement's balance.
TEST_F(Readers, OfxOfTwoAccountsReadsTheOneAskedFor) {
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "SGML");
        // The two statements differ in account, number of lines and balance, so a value taken from
        // the wrong one shows up in the checks below.
        const std::string checking = ofx_statement({{day(2026, 11, 3), -1250, "", "Shop", "", "C1"}}, 50000,
                                                   day(2026, 11, 30), xml, false, "111");
        const std::string savings = ofx_statement(
            {{day(2026, 11, 1), 900000, "", "Opening", "", "S1"}, {day(2026, 11, 30), 125, "", "Interest", "", "S2"}},
            900125, day(2026, 11, 30), xml, false, "222");
        // The second statement's STMTTRNRS put beside the first's.
        auto part = [](const std::string& s) {
            // The closing tag is 12 characters long, so to points just behind it and the part is
            // cut out with both its tags.
            const size_t from = s.find("<STMTTRNRS>"), to = s.find("</STMTTRNRS>") + 12;
            return s.substr(from, to - from);
        };
        std::string both = checking;
        // Put in behind the first closing tag, the savings statement shares the headers and the
        // enclosing elements of the checking file, whose own text stays as it was.
        both.insert(both.find("</STMTTRNRS>") + 12, "\n" + part(savings));
        const std::string path = write_statement("two.ofx", both);
        ImpStatement st;
        std::string err;
        // With no account named the reader must not choose one: it refuses and lists both numbers,
        // so the user knows what to ask for.
        EXPECT_FALSE(imp_read_statement(path, IMP_FMT_UNKNOWN, nullptr, &st, &err));
        EXPECT_NE(err.find("2 accounts (111, 222); import one account's statement at a time (--acctid)"),
                  std::string::npos)
            << err;
        // The last argument picks the statement by its account number.
        ASSERT_TRUE(imp_read_statement(path, IMP_FMT_UNKNOWN, nullptr, &st, &err, "222")) << err;
        ASSERT_EQ(st.lines.size(), 2u);
        EXPECT_EQ(st.lines[1].payee, "Interest");
        EXPECT_EQ(st.account, "222");
        EXPECT_EQ(st.balance_cents, 900125);
        ASSERT_TRUE(imp_read_statement(path, IMP_FMT_UNKNOWN, nullptr, &st, &err, "111")) << err;
        // The same st held two lines from the read before; one line now shows that a read replaces
        // the earlier contents and doesn't append to them.
        ASSERT_EQ(st.lines.size(), 1u);
        EXPECT_EQ(st.account, "111");
        EXPECT_EQ(st.balance_cents, 50000);
        // An account the file doesn't hold is an error, not an empty statement.
        EXPECT_FALSE(imp_read_statement(path, IMP_FMT_UNKNOWN, nullptr, &st, &err, "333"));
        EXPECT_NE(err.find("no statement of account 333"), std::string::npos) << err;
    }
}

// A file of two accounts is read for the one asked for; the other's
// transactions, of any type, are read past.
TEST_F(Readers, QifOfTwoAccountsReadsTheOneAskedFor) {
    // The file opens with a bare list of accounts, between the AutoSwitch lines, that has no
    // transactions. Three blocks follow, each naming its account before its own type heading.
    // Checking and the card account therefore appear twice, but must be counted once in the
    // message below.
    const std::string text =
        "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNVisa\nTCCard\n^\n!Clear:AutoSwitch\n"
        "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/5'26\nT-10.00\nPShop\n^\n"
        "!Account\nNSavings\nTBank\n^\n!Type:Bank\nD1/1'26\nT5000.00\nPOpening\n^\nD1/31'26\nT1.25\nPInterest\n^\n"
        "!Account\nNVisa\nTCCard\n^\n!Type:CCard\nD1/7'26\nT-3.00\nPCafe\n^\n";
    ImpStatement st;
    std::string err;
    EXPECT_FALSE(imp_parse_qif(text, &st, &err));
    EXPECT_NE(err.find("3 accounts (Checking, Savings, Visa)"), std::string::npos) << err;
    // Account names are compared without regard to letter case: the file has Savings.
    ASSERT_TRUE(imp_parse_qif(text, &st, &err, "savings")) << err;
    ASSERT_EQ(st.lines.size(), 2u);
    EXPECT_EQ(st.lines[0].payee, "Opening");
    EXPECT_EQ(st.lines[1].cents, 125);
    ASSERT_TRUE(imp_parse_qif(text, &st, &err, "Checking")) << err;
    ASSERT_EQ(st.lines.size(), 1u);
    EXPECT_EQ(st.lines[0].cents, -1000);
    // The search text begins with the !Account line, so it passes over the card account's entry in
    // the opening list and finds its block at the end. What is left holds card transactions only,
    // which is no bank or cash account to read.
    EXPECT_FALSE(imp_parse_qif(text.substr(text.find("!Account\nNVisa")), &st, &err));
    EXPECT_NE(err.find("no !Type:Bank"), std::string::npos) << err;
    EXPECT_FALSE(imp_parse_qif(text, &st, &err, "Brokerage"));
    EXPECT_NE(err.find("no bank or cash account named \"Brokerage\""), std::string::npos) << err;
}

// Each bad file starts from a good one with one thing changed, so the error can only come from
// that change. The cases compare a fragment of the message, which in several of them includes the
// line number.
TEST_F(Readers, BadFilesAreRefusedNamingTheLine) {
    const std::vector<Txn> TXNS = txns();
    const std::string ofx = ofx_statement(TXNS, 100, day(2026, 11, 30), false);
    const std::string ofx_xml = ofx_statement(TXNS, 100, day(2026, 11, 30), true);
    const std::string qif = qif_statement(TXNS);
    // Changes the first occurrence only, and the text looked for must be present. Because of this
    // each case names a spot that comes early or just once in the file.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string name, text, map;
        const char* format;  // "" from the content
        const char* expect;  // in the error
    };
    const Case cases[] = {
        {"OFX cut short", "cut.ofx", ofx.substr(0, ofx.find("<STMTTRN>", ofx.find("T77")) + 40), "", "",
         "is not closed by </STMTTRN>"},
        {"XML OFX cut short", "cut2.ofx", ofx_xml.substr(0, ofx_xml.size() - 40), "", "", "cut short"},
        {"OFX bad date", "date.ofx", replace(ofx, "<DTPOSTED>20261105", "<DTPOSTED>2026-11-05"), "", "",
         "unknown date"},
        {"OFX amount with a group separator", "sep.ofx", replace(ofx, "<TRNAMT>2500.00", "<TRNAMT>2,500.00"), "", "",
         "thousands separator"},
        {"OFX without amount", "noamt.ofx", replace(ofx, "<TRNAMT>-45.12\n", ""), "", "", "TRNAMT"},
        {"two accounts", "two.ofx", replace(ofx, "</STMTRS>", "</STMTRS><STMTRS>"), "", "", "2 accounts"},
        {"QIF said to be OFX", "q.ofx", qif, "", "ofx", "not OFX"},
        {"OFX said to be QIF", "o.qif", ofx, "", "qif", "not QIF"},
        {"QIF of an investment account", "inv.qif", replace(qif, "!Type:Bank", "!Type:Invst"), "", "",
         "not a bank or cash"},
        {"QIF unknown date", "d.qif", replace(qif, "D11/5'26", "D2026.11.05x"), "", "", "unknown date format"},
        {"QIF amount in parentheses", "p.qif", replace(qif, "T2500.00", "T(2500.00)"), "", "", "parentheses"},
        {"QIF groups not of three", "t.qif", replace(qif, "T2500.00", "T25,00.00"), "", "", "is not a number"},
        {"QIF date of a month 13", "m.qif", replace(qif, "D11/5'26", "D13/5'26"), "", "", "unknown date format"},
        {"QIF date of dots and a slash", "s.qif", replace(qif, "D11/5'26", "D5.11/26"), "", "", "unknown date format"},
        {"QIF of two accounts", "two.qif",
         "!Account\nNChecking\nTBank\n^\n" + qif + "!Account\nNSavings\nTBank\n^\n" + qif, "", "",
         "line 36: the file holds the transactions of 2 accounts (Checking, Savings); import one account at a time "
         "(--account-name)"},
        {"QIF cut short", "c.qif", qif.substr(0, qif.size() - 3), "", "", "cut short"},
        {"CSV row with a column missing", "m.csv",
         replace(csv_statement(TXNS, CSV_SIGNED), ",Payroll Dept,,2500.00,November", ",Payroll Dept,,2500.00"),
         csv_map(CSV_SIGNED), "", "line 3: the row has 4 columns"},
        {"CSV date not in the map's format", "f.csv", csv_statement(TXNS, CSV_DEBIT_CREDIT), csv_map(CSV_SIGNED), "",
         "line 2: date"},
        {"CSV amount in parentheses", "pp.csv", replace(csv_statement(TXNS, CSV_SIGNED), "-45.12", "(45.12)"),
         csv_map(CSV_SIGNED), "", "line 2: amount \"(45.12)\" is in parentheses"},
        {"CSV with an open quote", "q.csv", replace(csv_statement(TXNS, CSV_DEBIT_CREDIT), "\"Payroll Dept\"", "\"Pay"),
         csv_map(CSV_DEBIT_CREDIT), "", "line 3"},
        {"CSV without a map", "nomap.csv", csv_statement(TXNS, CSV_SIGNED), "", "", "column map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpCsvMap map;
        std::string err;
        if (!c.map.empty()) {
            ASSERT_TRUE(imp_parse_map(c.map, &map, &err)) << err;
        }
        // The format is forced only where the case names one; the two forced cases hand over a
        // file of the other kind and expect it to be refused, not read as what it is.
        ImpFormat f = IMP_FMT_UNKNOWN;
        if (std::string(c.format) == "ofx") f = IMP_FMT_OFX;
        if (std::string(c.format) == "qif") f = IMP_FMT_QIF;
        ImpStatement st;
        EXPECT_FALSE(imp_read_statement(write_statement(c.name, c.text), f, c.map.empty() ? nullptr : &map, &st, &err));
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        EXPECT_TRUE(st.lines.empty());
    }
}

// Unlike the QIF reader, which tells a comma's meaning from the digits behind it, this parser goes
// by the two separators it is given and refuses the rest.
TEST(Amounts, OnlyPlainAmountsAreReadUnlessTheMapNamesTheSeparator) {
    struct Case {
        const char* text;
        // A thousands value of 0 means that no separator is allowed.
        char decimal, thousands;
        bool ok;
        int64_t cents;
    };
    // The text 1,234.56 stands here twice: refused without a thousands separator, 123456 cents
    // with the comma named. Even then the groups must have three digits, so 12,34.56 fails. Three
    // decimals are refused and not rounded, empty text isn't zero, and the last case has a letter
    // O among its digits.
    const Case cases[] = {
        {"12.5", '.', 0, true, 1250},
        {"-0.07", '.', 0, true, -7},
        {"+3", '.', 0, true, 300},
        {"1,234.56", '.', 0, false, 0},
        {"1,234.56", '.', ',', true, 123456},
        {"12,34.56", '.', ',', false, 0},
        {"1.234,56", ',', '.', true, 123456},
        {"-12,50", ',', 0, true, -1250},
        {"(12.50)", '.', 0, false, 0},
        {"12.345", '.', 0, false, 0},
        {"", '.', 0, false, 0},
        {"1O.00", '.', 0, false, 0},
    };
    for (const Case& c : cases) {
        int64_t cents = 0;
        std::string why;
        EXPECT_EQ(imp_parse_amount(c.text, c.decimal, c.thousands, &cents, &why), c.ok) << c.text << " " << why;
        // After a refusal the table makes no demand on the cents.
        if (c.ok) {
            EXPECT_EQ(cents, c.cents) << c.text;
        }
    }
}

// Covers both directions: bad map texts must fail with a useful message, and a good map written
// out as text must give the same map when read again.
TEST(ColumnMap, BadMapsNameTheirLineAndAMapReadsBackAsWritten) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // A misspelled name is an error and isn't skipped, since the column would otherwise be missing
    // without a word. The cases that lack an amount column name no line, because the fault lies in
    // the whole map: a debit column alone isn't enough without its credit column.
    const Case cases[] = {
        {"date = 1\namount = 2\ndate_format = %d/%q/%Y\n", "line 3: unknown date format %q"},
        {"date = 1\nammount = 2\n", "line 2: unknown name"},
        {"date = x\namount = 2\n", "line 1: date needs a column"},
        {"date = 1\n", "either amount, or both debit and credit"},
        {"date = 1\ndebit = 2\n", "either amount, or both debit and credit"},
        {"date = 1\namount = 2\ndecimal = ;\n", "line 3: decimal must be"},
    };
    for (const Case& c : cases) {
        ImpCsvMap m;
        std::string err;
        EXPECT_FALSE(imp_parse_map(c.text, &m, &err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    ImpCsvMap m, back;
    std::string err;
    // The heading of the European layout gives the other settings; the thousands separator is
    // added so that the round trip covers it too.
    ASSERT_TRUE(imp_parse_map(csv_map(CSV_EUROPEAN) + "thousands = .\n", &m, &err)) << err;
    ASSERT_TRUE(imp_parse_map(imp_map_text(m), &back, &err)) << err;
    EXPECT_EQ(imp_map_text(back), imp_map_text(m));
    // Equal texts alone would not notice a setting that imp_map_text leaves out both times, so
    // three values are checked in the map that was read back.
    EXPECT_EQ(back.delimiter, ';');
    EXPECT_EQ(back.thousands, '.');
    EXPECT_EQ(back.skip, 2);
}

// The statement library reads a file nested thousands deep for minutes: no
// bank nests more than a few levels, so such a file is refused, with its
// line, before the library sees it; one at the limit is not.
TEST_F(Readers, StatementsNestedDeeperThan64LevelsAreRefusedAtOnce) {
    const std::vector<Txn> TXNS = txns();
    // Puts the whole body of the file, from the sign-on element to the closing OFX tag, inside the
    // given number of extra elements, each adding one level.
    auto nested = [](std::string ofx, size_t levels) {
        std::string open, close;
        for (size_t i = 0; i < levels; i++) {
            open += "<WRAP>\n";
            close += "</WRAP>\n";
        }
        const size_t body = ofx.find("<SIGNONMSGSRSV1>");
        // The closing tags go in first. They land further on in the text, so the position in body
        // still points at the sign-on element when the opening tags follow.
        ofx.insert(ofx.find("</OFX>"), close);
        ofx.insert(body, open);
        return ofx;
    };
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "SGML");
        const std::string ofx = ofx_statement(TXNS, 100, day(2026, 11, 30), xml);
        // The nesting needs this tag as its anchor; without it the insertion would throw instead
        // of giving a readable failure.
        ASSERT_NE(ofx.find("<SIGNONMSGSRSV1>"), std::string::npos);
        struct Case {
            size_t levels;
            bool refused;
        };
        // The statement's own deepest aggregate (OFX, BANKMSGSRSV1,
        // STMTTRNRS, STMTRS, BANKTRANLIST, STMTTRN) is six levels down.
        for (const Case c : {Case{58, false}, Case{59, true}, Case{200000, true}}) {
            // With the six levels of the statement itself, 58 wrappers make 64, which is still
            // allowed, and 59 make 65, the first depth refused. The 200000 are there for the time
            // limit.
            SCOPED_TRACE(c.levels);
            ImpStatement st;
            std::string err;
            const auto start = std::chrono::steady_clock::now();
            // The result is kept and not asserted at once, because what it should be depends on
            // the case.
            const bool read = imp_read_statement(write_statement("deep.ofx", nested(ofx, c.levels)), IMP_FMT_UNKNOWN,
                                                 nullptr, &st, &err);
            // The time includes building and writing the file as well as reading it, so the limit
            // below leaves room for 400000 lines of wrappers.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (c.refused) {
                EXPECT_FALSE(read);
                EXPECT_NE(err.find("is nested deeper than 64 levels"), std::string::npos) << err;
                EXPECT_NE(err.find("line "), std::string::npos) << err;
                EXPECT_LT(seconds, 2.0);
            } else {
                // What the library makes of an element it does not know is
                // its own affair.
                EXPECT_EQ(err.find("nested deeper"), std::string::npos) << err;
            }
        }
    }
}

}  // namespace
}  // namespace imptest

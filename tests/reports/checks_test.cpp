// Check printing: the range window and the 21-line check forms sent to the
// printer.
#include "keyscript.h"
#include "checks_fixture.h"

namespace rep_checks_fixture {
namespace {

using ChecksPrintTest = ReportsTest;

const Keys REMINDERS = {ENTER_KEY, ENTER_KEY};  // the printer reminder, twice
// Keys that fill both fields of the range window, each ended by Enter. The numbers go in as text,
// so a reversed pair such as 6 and 4 can be typed too.
Keys range(const std::string& first, const std::string& last) {
    return typed(first) + Keys{ENTER_KEY} + typed(last) + Keys{ENTER_KEY};
}

// The number, date and amount must come already edited to their printed widths of 4, 8 and 9
// places; check_block() pads only the other fields.
struct Form {
    std::string id, date, amount, words, payee, street = "", csz = "", memo = "";
};

// One check form as the printer gets it: 17 lines of the check block.
std::string check_block(const Form& f) {
    // Stars fill the words up to 70 places: "Fifteen and 00/100" has 18 characters and gets 52
    // stars. Adding 70 stars first means that resize only cuts and never pads with NUL characters.
    std::string words = f.words + std::string(70, '*');
    words.resize(70);
    // The line feeds make up the 17 lines: 5 before the words, 5 before the payee row, 1 after it,
    // 1 after the street, 3 after the city line and 2 after the memo.
    return std::string(5, '\n') + "\r" + row_of({{6, words}}) + std::string(5, '\n') + "\r" +
           row_of({{6, pad(f.payee, 25)}, {46, f.id}, {57, f.date}, {72, f.amount}}) + "\n\r" +
           row_of({{6, pad(f.street, 25)}}) + "\n\r" + row_of({{6, pad(f.csz, 25)}}) + "\n\n\n\r" +
           row_of({{6, pad(f.memo, 25)}}) + "\n\n\r" + "\r";
}

// Header and footer are a CR each; the footer pads the form to 21 lines.
std::string footer_after(int body_lines) { return "\r" + std::string((size_t)(21 - body_lines), '\n') + "\r"; }
const std::string PRE_STEP = "\r", HEADER = "\r", END_BLOCK = "\r";

std::string printout(const std::vector<Form>& forms) {
    std::string s = PRE_STEP + HEADER;
    for (size_t i = 0; i < forms.size(); i++) {
        // Between two forms come the footer of the one before and the header of the next;
        // END_BLOCK is written once, after the last form.
        if (i > 0) s += footer_after(17) + HEADER;
        s += check_block(forms[i]);
    }
    return s + END_BLOCK + footer_after(forms.empty() ? 0 : 17);
}

TEST_F(ChecksPrintTest, ShouldPrintOneFormPerCheckOfTheBankInTheRangeInIdOrder) {
    const int32_t day = date_from_ymd(2026, 3, 14);
    // The entries go in out of number order, 103 before 101, so the sorted output cannot come from
    // the order of entry. The values are number, date, payee, check cents, deposit cents, bank,
    // street, city line and memo.
    add_entry({103, day + 1, "Water Works", 1500, 0, "", "", "", "March"});
    add_entry({101, day, "Acme Supply", 123456, 0, "", "12 Main St", "Springfield IL 62701", "Invoice 77"});
    add_entry({102, day, "Paycheck", 0, 50000});  // a deposit
    add_entry({104, day, "Other Bank Payee", 2000, 0, "Savings"});
    add_entry({99, day, "Before the range", 1000});
    add_entry({106, day, "After the range", 1000});
    add_entry({105, day + 2, "Rent Office", 100000, 0, "", "", "", "April"});
    // Both ends are inclusive: 105 prints, and 100 works as a start although no entry has that
    // number.
    run(PRT_MYCHECKS, REMINDERS + range("100", "105"));
    const std::string want = printout({
        {" 101", " 3/14/26", " 1,234.56", "One Thousand Two Hundred Thirty-Four and 56/100", "Acme Supply",
         "12 Main St", "Springfield IL 62701", "Invoice 77"},
        {" 103", " 3/15/26", "    15.00", "Fifteen and 00/100", "Water Works", "", "", "March"},
        {" 105", " 3/16/26", " 1,000.00", "One Thousand and 00/100", "Rent Office", "", "", "April"},
    });
    const std::string got = printed();
    EXPECT_EQ(got, want) << "got:\n" << visible(got) << "\nwant:\n" << visible(want);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3 * 21) << "three whole forms";
    EXPECT_EQ(PAGE_NO, 3);
    EXPECT_EQ(LINE_NO, 22) << "the last form ends where a full one does";
    EXPECT_EQ(dec_to_long(FIRST_CHECK), 100);
    EXPECT_EQ(dec_to_long(LAST_CHECK), 105);
    EXPECT_EQ(scr_depth(), 0);
}

// Esc leaves the range window and prints with the range as it stood; the
// range is kept from the last run, and at first it is 0 to 0.
TEST_F(ChecksPrintTest, ShouldPrintTheKeptRangeWhenTheRangeWindowIsLeftWithEsc) {
    add_entry({7, date_from_ymd(2026, 1, 2), "Seven", 90009});
    run(PRT_MYCHECKS, REMINDERS + Keys{ESC_KEY});
    EXPECT_EQ(printed(), "") << "0 to 0 holds no check: " << visible(printed());
    EXPECT_TRUE(on_screen("No checks in range")) << screen_text();

    // Output of several runs adds up in PRINTER.TXT, so it is removed to compare the next run
    // alone; remove() does not throw when there is no file.
    std::filesystem::remove(dir / "PRINTER.TXT");
    FIRST_CHECK = dec_make(7, 0);
    LAST_CHECK = dec_make(7, 0);
    run(PRT_MYCHECKS, REMINDERS + Keys{ESC_KEY});
    const std::string want = printout({{"   7", " 1/02/26", "   900.09", "Nine Hundred and 09/100", "Seven"}});
    EXPECT_EQ(printed(), want) << visible(printed());
}

TEST_F(ChecksPrintTest, ShouldPrintNothingForARangeWhoseFirstNumberIsAboveItsLast) {
    add_entry({5, date_from_ymd(2026, 1, 2), "Five", 500});
    run(PRT_MYCHECKS, REMINDERS + range("6", "4"));
    EXPECT_EQ(printed(), "") << visible(printed());
    EXPECT_TRUE(on_screen("No checks in range")) << screen_text();
}

// REJECT_KEY typed while the checks print stops after the form being
// printed; that form is still ended, so the next run starts on a new form.
TEST_F(ChecksPrintTest, ShouldStopAfterTheFormBeingPrintedOnRejectKey) {
    const int32_t day = date_from_ymd(2026, 5, 1);
    add_entry({1, day, "One", 100});
    add_entry({2, day, "Two", 200});
    run(PRT_MYCHECKS, REMINDERS + range("1", "2") + Keys{ks_typeahead(REJECT_KEY)});
    // A stopped run has no END_BLOCK: the form goes from its block straight to the footer, one CR
    // less than printout() would give.
    const std::string first =
        PRE_STEP + HEADER + check_block({"   1", " 5/01/26", "     1.00", "One and 00/100", "One"}) + footer_after(17);
    EXPECT_EQ(printed(), first) << visible(printed());
    EXPECT_EQ(LINE_NO, 22);

    run(PRT_MYCHECKS, REMINDERS + Keys{ESC_KEY});
    EXPECT_EQ(printed(), first + printout({{"   1", " 5/01/26", "     1.00", "One and 00/100", "One"},
                                           {"   2", " 5/01/26", "     2.00", "Two and 00/100", "Two"}}))
        << visible(printed());
    EXPECT_EQ(PAGE_NO, 2) << "the second run numbers its forms from 1";

    // Other keys typed meanwhile, Esc too, are read and thrown away.
    std::filesystem::remove(dir / "PRINTER.TXT");
    run(PRT_MYCHECKS, REMINDERS + Keys{ESC_KEY, ks_typeahead(ESC_KEY), ks_typeahead('x')});
    EXPECT_EQ(printed(), printout({{"   1", " 5/01/26", "     1.00", "One and 00/100", "One"},
                                   {"   2", " 5/01/26", "     2.00", "Two and 00/100", "Two"}}))
        << visible(printed());
    EXPECT_EQ(hl_keys_left(), 0u);
}

// The range window on its own: 0 is refused at both ends, F2 shows the
// check lookup and comes back to the same field.
TEST_F(ChecksPrintTest, ShouldRefuseZeroAndShowTheLookupOnF2InTheRangeWindow) {
    add_entry({42, date_from_ymd(2026, 2, 3), "Lookup Me", 4200});
    const struct {
        const char* what;
        Keys keys;
        int first, last;
        size_t beeps;
    } cases[] = {
        {"both given", range("3", "9"), 3, 9, 0},
        {"0 first is refused", typed("0") + Keys{ENTER_KEY} + range("2", "8"), 2, 8, 1},
        {"0 last is refused",
         typed("2") + Keys{ENTER_KEY} + typed("0") + Keys{ENTER_KEY} + typed("5") + Keys{ENTER_KEY}, 2, 5, 1},
        {"F2 comes back to the field", Keys{F2_KEY, ESC_KEY} + range("4", "6"), 4, 6, 0},
        {"Ctrl-Enter checks the rest", typed("3") + Keys{CTRL_ENTER_KEY}, 3, 0, 1},
    };
    for (const auto& c : cases) {
        // The range outlives a run, so each case starts from 0 to 0. ACTION gets a value other
        // than 0 to show whether completion reset it, and the tones are cleared to count this
        // case's beeps alone.
        FIRST_CHECK = dec_make(0, 0);
        LAST_CHECK = dec_make(0, 0);
        ACTION = 5;
        hl_clear_tones();
        run(THOSE_CHECKS, c.keys);
        EXPECT_EQ(dec_to_long(FIRST_CHECK), c.first) << c.what;
        EXPECT_EQ(dec_to_long(LAST_CHECK), c.last) << c.what;
        EXPECT_EQ(hl_tones().size(), c.beeps) << c.what;
        // An expected last of 0 marks the Ctrl-Enter case: 3 is stored, the missing last number is
        // refused with a beep, and the keys run out with the window still open, so g_screen_taken
        // is true and ACTION stays 5.
        EXPECT_EQ(ACTION, g_screen_taken ? 5 : 0) << c.what << ": completion sets ACTION 0";
        EXPECT_EQ(g_screen_taken, c.last == 0) << c.what << "\n" << screen_text();
    }
    // Without Enter the keys run out in the first field, so the window is caught open. The last
    // case left LAST_CHECK at 0, which shows as a blank field.
    run(THOSE_CHECKS, typed("12"));
    ASSERT_TRUE(g_screen_taken);
    const std::vector<std::string> window = {
        "╔══════════════════════╗", "║     PRINT CHECKS     ║", "╟──────────────────────╢", "║    First #     12    ║",
        "║    last  #           ║", "╟──────────────────────╢", "║  F2 Key to View List ║", "╚══════════════════════╝",
    };
    const std::string shown = screen_text();
    const size_t at = shown.find(window[0]);
    ASSERT_NE(at, std::string::npos) << shown;
    // When the window starts on the first screen line, rfind gives npos and adding 1 wraps it to
    // 0, the start of that line.
    const size_t line_start = shown.rfind('\n', at) + 1;
    std::istringstream lines(shown.substr(line_start));
    for (const std::string& want : window) {
        std::string line;
        std::getline(lines, line);
        // Offsets count bytes, and a box character takes three in UTF-8, so one offset fits all
        // rows as long as the text left of the window is equally long in bytes on each.
        EXPECT_EQ(line.substr(at - line_start, want.size()), want) << shown;
    }
    run(THOSE_CHECKS, {F2_KEY});
    ASSERT_TRUE(g_screen_taken);
    EXPECT_NE(screen_text().find("Check Lookup Table"), std::string::npos) << screen_text();
    EXPECT_NE(screen_text().find("Lookup Me"), std::string::npos) << screen_text();
    EXPECT_NE(screen_text().find("PRINT CHECKS"), std::string::npos) << screen_text();
}

}  // namespace
}  // namespace rep_checks_fixture

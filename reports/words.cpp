// The amount in words, read digit by digit from the check amount picture so
// that the words always match the figures printed beside them.
#include "checks.h"

#include "fixstr.h"
#include "pictures.h"
#include "records.h"

namespace {

// Fixed-width word slots: a slot keeps its trailing blanks, and every join
// below trims before appending, so the slot widths never show in the text.
constexpr const char* ONES[] = {"One  ", "Two  ", "Three", "Four ", "Five ", "Six  ", "Seven", "Eight", "Nine "};
constexpr const char* TEENS[] = {"Ten      ", "Eleven   ", "Twelve   ", "Thirteen ", "Fourteen ",
                                 "Fifteen  ", "Sixteen  ", "Seventeen", "Eighteen ", "Nineteen "};
constexpr const char* TENS[] = {"Twenty ", "Thirty ", "Forty  ", "Fifty  ", "Sixty  ", "Seventy", "Eighty ", "Ninety "};

constexpr size_t WORDS_WIDTH = 80;
constexpr int STARS_AFTER_CENTS = 64;

// A picture character as a digit value; the '*' fill counts as 0.
int digit_at(const std::string& a, size_t i) {
    char c = a[i];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string ones(int d) { return ONES[d - 1]; }
std::string teens(int d) { return TEENS[d]; }
std::string tens(int d) { return TENS[d - 2]; }

// W trimmed on the right, then `more` appended.
std::string append(const std::string& w, const std::string& more) { return str_trim_right(w) + more; }

// Two digits as words, each join starting with `lead` (a blank, or nothing
// at the very start of the text).
std::string two_digits(std::string w, int high, int low, const char* lead) {
    if (high == 1) return append(w, lead + teens(low));
    if (high >= 2) {
        w = append(w, lead + tens(high));
        if (low != 0) w = append(w, "-" + ones(low));
        return w;
    }
    if (low != 0) return append(w, lead + ones(low));
    return w;
}

bool is_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::string ck_words(Dec amount) {
    if (dec_is_zero(amount)) return std::string(WORDS_WIDTH, ' ');
    std::string a = pic_format_dec(PIC_CHECK_AMOUNT, amount);

    std::string w = two_digits("", digit_at(a, 0), digit_at(a, 1), "");
    if (!is_blank(w)) w = append(w, " Thousand");
    int hundreds = digit_at(a, 2);
    if (hundreds != 0) w = append(w, " " + str_trim_right(ones(hundreds)) + " Hundred");
    w = two_digits(w, digit_at(a, 3), digit_at(a, 4), " ");
    if (!is_blank(w)) w = append(w, " and ");
    w = append(w, " " + a.substr(6, 2) + "/100" + std::string(STARS_AFTER_CENTS, '*'));
    if (w.size() > WORDS_WIDTH) w.resize(WORDS_WIDTH);
    size_t first = w.find_first_not_of(' ');
    return str_pad(w.substr(first == std::string::npos ? w.size() : first), WORDS_WIDTH);
}

std::string CKWORDS() { return ck_words(REG.CHE_AMOUNT); }

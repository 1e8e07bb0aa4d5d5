// Terminal bytes all the way to the program's key codes: the decoder's
// keystrokes through the key translation table. Every fallback of
// the README's key table must give the code of the key it stands for.
#include <gtest/gtest.h>

#include <string>

#include "keys.h"
#include "terminal.h"

namespace {

// Turns each byte into two uppercase hex digits and a space, so that a failure message can show
// control bytes: ESC [ A becomes "1B 5B 41 ". Empty input gives an empty string.
std::string hex(const std::string& bytes) {
    std::string s;
    // Exactly two digits, the space and the terminating NUL.
    char tmp[4];
    // Unsigned, because a plain char may be signed: 0xC3 would then widen to FFFFFFC3 and be cut
    // to "FFF" by the buffer size.
    for (unsigned char b : bytes) {
        std::snprintf(tmp, sizeof tmp, "%02X ", b);
        s += tmp;
    }
    return s;
}

// The key code of the one keystroke in the bytes (taken at the Esc
// timeout); NO_KEY when there is none, 0xFFFF for a Ctrl-Break.
KeyCode code_of(const std::string& in, KeyTable table = KT_XTERM) {
    // Declared outside the loop so that it carries over between the decode calls for one input,
    // yet fresh for each case, so no row of the table can affect the next.
    DecodeState st;
    DecodeConfig cfg;
    cfg.table = table;
    const uint8_t* p = (const uint8_t*)in.data();
    size_t len = in.size();
    KeyCode code = NO_KEY;
    while (len > 0) {
        DecodeEvent ev;
        size_t n = plat_decode(st, cfg, p, len, false, &ev);
        // A result of 0 means nothing was consumed yet, as with a lone ESC that could still begin
        // a longer sequence. The second call passes true to settle the same bytes as at the
        // timeout.
        if (n == 0) n = plat_decode(st, cfg, p, len, true, &ev);
        // A later key overwrites an earlier one, so input that decodes to several keys returns the
        // last. Events of other kinds leave the code as it was.
        if (ev.kind == DK_KEY) code = key_translate(ev.key.scan, ev.key.ch, ev.key.state);
        if (ev.kind == DK_BREAK) code = 0xFFFF;
        // The loop ends only if the forced call consumes at least one byte, and n must not exceed
        // len, which is unsigned and would wrap.
        p += n;
        len -= n;
    }
    return code;
}

TEST(TermKeyCodes, ShouldGiveTheProgramsCodeForEveryKeyItUses) {
    // The bytes are a std::string so that a row can hold a zero byte. The table comes last, with a
    // default, so that only console rows name it.
    struct Case {
        const char* name;
        std::string bytes;
        KeyCode code;
        KeyTable table = KT_XTERM;
    };
    // ESC O S appears twice on purpose: F4 under KT_XTERM, grey minus under KT_LINUX. Ctrl+Space
    // needs the counted constructor, since a literal would end at its zero byte. The Alt+digit
    // literals are split because "\x1b1" would read the 1 as another hex digit.
    const Case cases[] = {
        {"Esc", "\x1b", ESC_KEY},
        {"Enter", "\r", ENTER_KEY},
        {"keypad Enter", "\x1bOM", ENTER_KEY},
        {"Home", "\x1b[H", HOME_KEY},
        {"Up", "\x1b[A", UP_KEY},
        {"Down", "\x1b[B", DOWN_KEY},
        {"PgUp", "\x1b[5~", PGUP_KEY},
        {"PgDn", "\x1b[6~", PGDN_KEY},
        {"Left", "\x1b[D", LEFT_KEY},
        {"Right", "\x1b[C", RIGHT_KEY},
        {"Ins", "\x1b[2~", INS_KEY},
        {"Del", "\x1b[3~", DEL_KEY},
        {"Backspace", "\x7f", BS_KEY},
        {"Tab", "\t", TAB_KEY},
        {"Shift+Tab", "\x1b[Z", SHIFT_TAB_KEY},
        {"Ctrl+Home", "\x1b[1;5H", CTRL_HOME_KEY},
        {"Ctrl+End", "\x1b[1;5F", CTRL_END_KEY},
        {"Ctrl+PgUp", "\x1b[5;5~", CTRL_PGUP_KEY},
        {"Ctrl+PgDn", "\x1b[6;5~", CTRL_PGDN_KEY},
        {"Ctrl+Space", std::string(1, '\0'), CTRL_SPACE_KEY},
        {"Ctrl+C", "\x03", CTRL_C_KEY},
        {"Ctrl+T", "\x14", CTRL_T_KEY},
        {"Ctrl+U", "\x15", CTRL_U_KEY},
        {"F1", "\x1bOP", HELP_KEY},
        {"F2", "\x1bOQ", PICK_KEY},
        {"F4", "\x1bOS", F4_KEY},
        {"F6", "\x1b[17~", RECONCILE_KEY},
        {"F7", "\x1b[18~", F7_KEY},
        {"F9", "\x1b[20~", CALC_KEY},
        {"grey minus", "\x1bOm", GREY_MINUS_KEY},
        {"grey plus", "\x1bOk", GREY_PLUS_KEY},
        {"keypad *", "\x1bOj", GREY_STAR_KEY},
        {"a", "a", (KeyCode)'a'},
        {"e acute", "\xc3\xa9", 0x82},
        {"console grey minus", "\x1bOS", GREY_MINUS_KEY, KT_LINUX},
        {"console F1", "\x1b[[A", HELP_KEY, KT_LINUX},
        // The real keys where the terminal can send them.
        {"kitty Ctrl+Enter", "\x1b[13;5u", ACCEPT_ALL_KEY},
        {"kitty Ctrl+M", "\x1b[109;5u", CTRL_M_KEY},
        {"kitty Ctrl+Esc", "\x1b[27;5u", CTRL_ESC_KEY},
        {"kitty Shift+keypad minus", "\x1b[57412;2u", REJECT_KEY},
        {"kitty Esc", "\x1b[27u", ESC_KEY},
        {"kitty Enter is not Ctrl+M", "\r", ENTER_KEY},
        {"mok Ctrl+Enter", "\x1b[27;5;13~", ACCEPT_ALL_KEY},
        {"mok Ctrl+M", "\x1b[27;5;109~", CTRL_M_KEY},
        {"xterm Shift+keypad minus", "\x1bO2m", REJECT_KEY},
        // The fallbacks.
        {"Ctrl+J", "\n", ACCEPT_ALL_KEY},
        {"Alt+Enter", "\x1b\r", ACCEPT_ALL_KEY},
        {"Alt+M", "\x1bm", CTRL_M_KEY},
        {"Alt+-", "\x1b-", REJECT_KEY},
        {"Esc Esc", "\x1b\x1b", CTRL_ESC_KEY},
        {"Alt+\\", "\x1b\\", key_ctrl('\\')},
        {"Alt+PgUp", "\x1b[5;3~", CTRL_PGUP_KEY},
        {"Alt+PgDn", "\x1b[6;3~", CTRL_PGDN_KEY},
        {"Alt+Home", "\x1b[1;3H", CTRL_HOME_KEY},
        {"Alt+End", "\x1b[1;3F", CTRL_END_KEY},
        {"Alt+Left", "\x1b[1;3D", CTRL_LEFT_KEY},
        {"Alt+Right", "\x1b[1;3C", CTRL_RIGHT_KEY},
        {"Alt+1",
         "\x1b"
         "1",
         HELP_KEY},
        {"Alt+2",
         "\x1b"
         "2",
         PICK_KEY},
        {"Alt+9",
         "\x1b"
         "9",
         CALC_KEY},
        {"Alt+0",
         "\x1b"
         "0",
         F10_KEY},
        {"console Shift+Tab", "\x1b\t", SHIFT_TAB_KEY, KT_LINUX},
        {"Ctrl+\\", "\x1c", 0xFFFF},
    };
    // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(code_of(c.bytes, c.table), c.code) << c.name << ", input: " << hex(c.bytes);
}

}  // namespace

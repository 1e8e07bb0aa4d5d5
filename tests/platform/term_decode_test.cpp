// The decoder, table-driven: every sequence we know, in every terminal
// dialect, and the fallbacks. Each case prints its input bytes on failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal.h"

namespace {

// Feeds byte strings to plat_decode and compares the events that come out, written as text, with
// what is expected. describe and add build that text; decode_all offers a whole input at once and
// decode_bytewise lets it grow by one byte at a time, each starting from a fresh DecodeState. One
// table of cases drives both, the second test taking the first way's result as its expected value.
// The later tests cover what the table can't show: a result of 0 while a sequence is incomplete,
// the string cap, Latin-1 input and the paste marks on a key.
std::string hex(const std::string& bytes) {
    std::string s;
    char tmp[4];
    for (unsigned char b : bytes) {
        std::snprintf(tmp, sizeof tmp, "%02X ", b);
        s += tmp;
    }
    return s;
}

// A key reads as scan code and character in hex, then S, C and A in that order for the modifiers
// held, or - for none: scan 1E, character 01 with Shift and Ctrl gives "1E/01 SC". A kind without
// a case here gives an empty text, which stands for input that produced nothing.
std::string describe(const DecodeEvent& ev) {
    char tmp[32];
    switch (ev.kind) {
        case DK_KEY: {
            std::string st;
            if (ev.key.state & PK_SHIFT) st += 'S';
            if (ev.key.state & PK_CTRL) st += 'C';
            if (ev.key.state & PK_ALT) st += 'A';
            if (st.empty()) st = "-";
            std::snprintf(tmp, sizeof tmp, "%02X/%02X %s", ev.key.scan, ev.key.ch, st.c_str());
            return tmp;
        }
        case DK_BREAK:
            return "BREAK";
        case DK_REPLY_KITTY:
            std::snprintf(tmp, sizeof tmp, "KITTY=%d", ev.value);
            return tmp;
        case DK_REPLY_DA1:
            return "DA1";
        case DK_REPLY_MODKEYS:
            std::snprintf(tmp, sizeof tmp, "MODKEYS=%d", ev.value);
            return tmp;
        default:
            return "";
    }
}

void add(std::string* out, const DecodeEvent& ev) {
    std::string d = describe(ev);
    // Leaving before the comma is added keeps dropped input out of the result: a string sequence
    // followed by a key reads as that key alone.
    if (d.empty()) return;
    if (!out->empty()) *out += ", ";
    *out += d;
}

// All of the input at once; what is left incomplete is taken at the Esc
// timeout, as the reader does.
std::string decode_all(const std::string& in, KeyTable table = KT_XTERM, bool utf8 = true) {
    // The state has to outlive the single call, because a paste opened by CSI 200~ still governs
    // the characters decoded by the calls after it.
    DecodeState st;
    DecodeConfig cfg;
    // The same bytes can mean different keys by table: SS3 "S" is F4 under KT_XTERM but grey minus
    // under KT_LINUX.
    cfg.table = table;
    cfg.utf8 = utf8;
    std::string out;
    const uint8_t* p = (const uint8_t*)in.data();
    size_t len = in.size();
    while (len > 0) {
        DecodeEvent ev;
        size_t n = plat_decode(st, cfg, p, len, false, &ev);
        // The result is the number of bytes used, and 0 asks for more. The second call passes true
        // to say that nothing more will come: a lone Esc gives 0 first, then one byte used and the
        // key 01/1B.
        if (n == 0) n = plat_decode(st, cfg, p, len, true, &ev);
        // A 0 even at the timeout would loop for ever, and a count above len would wrap the
        // unsigned len below. Both end in a word that no case expects.
        if (n == 0 || n > len) return "STUCK";
        add(&out, ev);
        p += n;
        len -= n;
    }
    return out;
}

// The same input arriving one byte per read, with no timeout in between.
std::string decode_bytewise(const std::string& in, KeyTable table = KT_XTERM) {
    DecodeState st;
    DecodeConfig cfg;
    cfg.table = table;
    std::string out, buf;
    // The loop runs once more than there are bytes. That extra round adds nothing and only sets
    // `last`, the timeout at the end of the input, without which a lone Esc would stay in the
    // buffer.
    for (size_t i = 0; i <= in.size(); i++) {
        bool last = i == in.size();
        if (!last) buf += in[i];
        // One byte can finish an event and leave others to decode, so the buffer is tried until it
        // is empty or the decoder asks for more.
        for (;;) {
            if (buf.empty()) break;
            DecodeEvent ev;
            size_t n = plat_decode(st, cfg, (const uint8_t*)buf.data(), buf.size(), last, &ev);
            if (n == 0) break;
            add(&out, ev);
            // Only the bytes used are removed. An incomplete sequence is offered again from its
            // start, so the Up key is seen as one byte, then two, then all three of Esc [ A.
            buf.erase(0, n);
        }
    }
    return out;
}

// A null `expect` marks a case with no fixed text: the table test skips it, but the one-by-one
// test still compares its two ways of reading. An empty string is different, and demands that
// nothing comes out.
struct Case {
    const char* name;
    std::string bytes;
    const char* expect;
    KeyTable table = KT_XTERM;
};

// These are macros rather than constants so that the compiler joins them with the literals beside
// them, as in CSI "1;5H". A literal is split after a hex escape when the next character is itself
// a hex digit, as in "\x07" followed by "a".
#define E "\x1b"
#define CSI "\x1b["
#define SS3 "\x1bO"

// The modifier number in a sequence is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, and in the
// kitty form CapsLock 64 and NumLock 128. So 5 is Ctrl, 6 is Shift+Ctrl, 69 is Ctrl with CapsLock
// (1 + 4 + 64) and 129 is NumLock alone. The kitty form puts the key first and the xterm form puts
// it last: "13;5u" and "27;5;13~" are both Ctrl+Enter.
const std::vector<Case>& cases() {
    // Built at the first call and shared by the tests that walk it. Characters are expected in
    // code page 437, so e acute is 82 and the pound sign 9C, while the euro, which that page
    // lacks, gives nothing.
    static const std::vector<Case> c = {
        // Plain keys.
        {"a", "a", "1E/61 -"},
        {"A", "A", "1E/41 -"},
        {"digit 1", "1", "02/31 -"},
        {"plus", "+", "0D/2B -"},
        {"minus", "-", "0C/2D -"},
        {"space", " ", "39/20 -"},
        {"Enter", "\r", "1C/0D -"},
        {"Tab", "\t", "0F/09 -"},
        {"Backspace DEL", "\x7f", "0E/08 -"},
        {"Backspace BS", "\x08", "0E/08 -"},
        {"Esc at timeout", E, "01/1B -"},
        // Ctrl with letters and symbols.
        {"Ctrl+C is a key", "\x03", "2E/03 C"},
        {"Ctrl+A", "\x01", "1E/01 C"},
        {"Ctrl+M as Enter", "\r", "1C/0D -"},
        {"Ctrl+T", "\x14", "14/14 C"},
        {"Ctrl+U", "\x15", "16/15 C"},
        {"Ctrl+Z", "\x1a", "2C/1A C"},
        {"Ctrl+Space", std::string(1, '\0'), "39/20 C"},
        {"Ctrl+]", "\x1d", "1B/1D C"},
        {"Ctrl+6", "\x1e", "07/1E C"},
        {"Ctrl+-", "\x1f", "0C/1F C"},
        // Fallbacks.
        {"Ctrl+J is Ctrl+Enter", "\n", "1C/0A C"},
        {"Alt+Enter is Ctrl+Enter", E "\r", "1C/0A C"},
        {"Alt+m is Ctrl+M", E "m", "32/0D C"},
        {"Alt+M is Ctrl+M", E "M", "32/0D C"},
        {"Alt+- is Shift+grey minus", E "-", "4A/2D S"},
        {"Esc Esc is Ctrl+Esc", E E, "01/1B C"},
        {"Ctrl+\\ is Ctrl-Break", "\x1c", "BREAK"},
        {"Alt+\\ is Ctrl-\\", E "\\", "2B/1C C"},
        {"Alt+1 is F1", E "1", "3B/00 -"},
        {"Alt+9 is F9", E "9", "43/00 -"},
        {"Alt+0 is F10", E "0", "44/00 -"},
        {"Alt+PgUp is Ctrl+PgUp", CSI "5;3~", "84/E0 C"},
        {"Alt+PgDn is Ctrl+PgDn", CSI "6;3~", "76/E0 C"},
        {"Esc-prefixed PgDn is Ctrl+PgDn", E CSI "6~", "76/E0 C"},
        {"Alt+Home is Ctrl+Home", CSI "1;3H", "77/E0 C"},
        {"Alt+End is Ctrl+End", CSI "1;3F", "75/E0 C"},
        {"Alt+Left is Ctrl+Left", CSI "1;3D", "73/E0 C"},
        {"Alt+Right is Ctrl+Right", CSI "1;3C", "74/E0 C"},
        // Alt with other keys.
        {"Alt+a", E "a", "1E/00 A"},
        {"Alt+= ", E "=", "83/00 A"},
        {"Alt+[ at timeout", E "[", "1A/00 A"},
        {"Alt+O at timeout", E "O", "18/00 SA"},
        {"Alt+] at timeout", E "]", "1B/00 A"},
        {"Alt+Up by Esc prefix", E E "[A", "98/00 A"},
        {"Shift+Tab", CSI "Z", "0F/00 S"},
        {"Shift+Tab console", E "\t", "0F/00 S", KT_LINUX},
        // Cursor block.
        {"Up", CSI "A", "48/E0 -"},
        {"Down", CSI "B", "50/E0 -"},
        {"Right", CSI "C", "4D/E0 -"},
        {"Left", CSI "D", "4B/E0 -"},
        {"Up DECCKM", SS3 "A", "48/E0 -"},
        {"Home", CSI "H", "47/E0 -"},
        {"Home DECCKM", SS3 "H", "47/E0 -"},
        {"Home tmux", CSI "1~", "47/E0 -"},
        {"Home rxvt", CSI "7~", "47/E0 -"},
        {"End", CSI "F", "4F/E0 -"},
        {"End tmux", CSI "4~", "4F/E0 -"},
        {"Ins", CSI "2~", "52/E0 -"},
        {"Del", CSI "3~", "53/E0 -"},
        {"PgUp", CSI "5~", "49/E0 -"},
        {"PgDn", CSI "6~", "51/E0 -"},
        {"Ctrl+PgUp", CSI "5;5~", "84/E0 C"},
        {"Ctrl+PgDn", CSI "6;5~", "76/E0 C"},
        {"Ctrl+PgUp rxvt", CSI "5^", "84/E0 C"},
        {"Ctrl+Home", CSI "1;5H", "77/E0 C"},
        {"Ctrl+End", CSI "1;5F", "75/E0 C"},
        {"Ctrl+Left", CSI "1;5D", "73/E0 C"},
        {"Ctrl+Right", CSI "1;5C", "74/E0 C"},
        {"Ctrl+Up", CSI "1;5A", "8D/E0 C"},
        {"Shift+Del", CSI "3;2~", "53/E0 S"},
        {"keypad 5", CSI "E", "4C/00 -"},
        // Function keys.
        {"F1", SS3 "P", "3B/00 -"},
        {"F2", SS3 "Q", "3C/00 -"},
        {"F3", SS3 "R", "3D/00 -"},
        {"F4", SS3 "S", "3E/00 -"},
        {"F1 kitty", CSI "P", "3B/00 -"},
        {"F3 kitty", CSI "13~", "3D/00 -"},
        {"F1 vt220", CSI "11~", "3B/00 -"},
        {"F5", CSI "15~", "3F/00 -"},
        {"F6", CSI "17~", "40/00 -"},
        {"F9", CSI "20~", "43/00 -"},
        {"F10", CSI "21~", "44/00 -"},
        {"F11", CSI "23~", "85/00 -"},
        {"F12", CSI "24~", "86/00 -"},
        {"Shift+F1", CSI "1;2P", "54/00 S"},
        {"Ctrl+F1", CSI "1;5P", "5E/00 C"},
        {"Alt+F1", CSI "1;3P", "68/00 A"},
        {"Ctrl+F3 not a position report", CSI "1;5R", "60/00 C"},
        {"Shift+F5", CSI "15;2~", "58/00 S"},
        {"Shift+F12", CSI "24;2~", "88/00 S"},
        {"Ctrl+F12", CSI "24;5~", "8A/00 C"},
        {"Alt+F12", CSI "24;3~", "8C/00 A"},
        {"console F1", CSI "[A", "3B/00 -", KT_LINUX},
        {"console F5", CSI "[E", "3F/00 -", KT_LINUX},
        {"console Shift+F1", CSI "25~", "54/00 S", KT_LINUX},
        {"console Shift+F8", CSI "34~", "5B/00 S", KT_LINUX},
        // The keypad in application mode.
        {"grey plus", SS3 "k", "4E/2B -"},
        {"grey minus", SS3 "m", "4A/2D -"},
        {"Shift+grey minus xterm", SS3 "2m", "4A/2D S"},
        {"keypad Enter", SS3 "M", "E0/0D -"},
        {"keypad *", SS3 "j", "37/2A -"},
        {"keypad /", SS3 "o", "E0/2F -"},
        {"keypad 0", SS3 "p", "52/30 -"},
        {"keypad 7", SS3 "w", "47/37 -"},
        {"keypad .", SS3 "n", "53/2E -"},
        {"console grey minus", SS3 "S", "4A/2D -", KT_LINUX},
        {"console grey plus", SS3 "l", "4E/2B -", KT_LINUX},
        {"console keypad *", SS3 "R", "37/2A -", KT_LINUX},
        {"console keypad /", SS3 "Q", "E0/2F -", KT_LINUX},
        {"console keypad Enter", SS3 "M", "E0/0D -", KT_LINUX},
        // kitty keyboard protocol, flag 1 (and tmux csi-u, same form).
        {"kitty Esc", CSI "27u", "01/1B -"},
        {"kitty Esc with NumLock bit", CSI "27;129u", "01/1B -"},
        {"kitty Ctrl+C with CapsLock bit", CSI "99;69u", "2E/03 C"},
        {"kitty Shift+Esc", CSI "27;2u", "01/1B S"},
        {"kitty Ctrl+Esc", CSI "27;5u", "01/1B C"},
        {"kitty Ctrl+Enter", CSI "13;5u", "1C/0A C"},
        {"kitty Shift+Enter", CSI "13;2u", "1C/0D S"},
        {"kitty Alt+Enter", CSI "13;3u", "1C/0A C"},
        {"kitty Ctrl+M", CSI "109;5u", "32/0D C"},
        {"kitty Ctrl+C", CSI "99;5u", "2E/03 C"},
        {"kitty Ctrl+J", CSI "106;5u", "1C/0A C"},
        {"kitty Ctrl+Space", CSI "32;5u", "39/20 C"},
        {"kitty Ctrl+Shift+a", CSI "97;6u", "1E/01 SC"},
        {"kitty Alt+a", CSI "97;3u", "1E/00 A"},
        {"kitty Alt+1 is F1", CSI "49;3u", "3B/00 -"},
        {"kitty Shift+Tab", CSI "9;2u", "0F/00 S"},
        {"kitty Ctrl+Backspace", CSI "127;5u", "0E/7F C"},
        {"kitty Ctrl+Tab", CSI "9;5u", "94/00 C"},
        {"kitty keypad minus", CSI "57412u", "4A/2D -"},
        {"kitty Shift+keypad minus", CSI "57412;2u", "4A/2D S"},
        {"kitty keypad plus", CSI "57413u", "4E/2B -"},
        {"kitty Shift+keypad plus", CSI "57413;2u", "4E/2B S"},
        {"kitty keypad Enter", CSI "57414u", "E0/0D -"},
        {"kitty Shift+keypad Enter", CSI "57414;2u", "E0/0D S"},
        {"kitty keypad 0", CSI "57399u", "52/30 -"},
        {"kitty keypad Home", CSI "57423u", "47/00 -"},
        {"kitty Ctrl+keypad Home", CSI "57423;5u", "77/00 C"},
        {"kitty Ctrl+Pause is Ctrl-Break", CSI "57362;5u", "BREAK"},
        {"kitty Ctrl+\\ is Ctrl-Break", CSI "92;5u", "BREAK"},
        {"kitty Pause alone", CSI "57362u", ""},
        {"kitty Ctrl+PrtSc", CSI "57361;5u", "72/00 C"},
        {"kitty CapsLock alone", CSI "57358u", ""},
        {"kitty Alt+e acute", CSI "233;3u", "00/82 A"},
        // kitty with every key as an escape code and its text (flags 8, 16,
        // and 4 for the shifted key): text stays text, the keypad is its own.
        {"kitty all keys: a", CSI "97u", "1E/61 -"},
        {"kitty all keys: Shift+a typing A", CSI "97;2;65u", "1E/41 -"},
        {"kitty all keys: Shift+1 by its shifted key", CSI "49:33;2u", "02/21 -"},
        {"kitty all keys: Shift+1 without text or shifted key", CSI "49;2u", "02/21 -"},
        {"kitty all keys: Shift+; without text or shifted key", CSI "59;2u", "27/3A -"},
        {"kitty all keys: the text wins over the key", CSI "113;;97u", "1E/61 -"},
        {"kitty all keys: text without a key", CSI "0;;233u", "00/82 -"},
        {"kitty all keys: CapsLock a", CSI "97;65u", "1E/41 -"},
        {"kitty all keys: Shift+Space", CSI "32;2;32u", "39/20 S"},
        {"kitty all keys: Enter", CSI "13u", "1C/0D -"},
        {"kitty all keys: Tab", CSI "9u", "0F/09 -"},
        {"kitty all keys: Backspace", CSI "127u", "0E/08 -"},
        {"kitty all keys: keypad + with NumLock", CSI "57413;129;43u", "4E/2B -"},
        {"kitty all keys: keypad - with NumLock", CSI "57412;129;45u", "4A/2D -"},
        {"kitty all keys: keypad * with NumLock", CSI "57411;129;42u", "37/2A -"},
        {"kitty all keys: keypad 1 with NumLock", CSI "57400;129;49u", "4F/31 -"},
        {"kitty all keys: Shift pressed alone", CSI "57441;2u", ""},
        {"kitty all keys: a key released", CSI "97;1:3u", ""},
        {"kitty all keys: Ctrl+a keeps Ctrl", CSI "97;5;97u", "1E/01 C"},
        // Fallbacks for the keypad keys and Ctrl+Space.
        {"Alt++ is grey plus", E "+", "4E/2B -"},
        {"kitty Alt+Shift+= is grey plus", CSI "61;4u", "4E/2B -"},
        {"Alt+* is keypad *", E "*", "37/2A -"},
        {"Ctrl+2 is Ctrl+Space", std::string(1, '\0'), "39/20 C"},
        {"kitty Ctrl+2 is Ctrl+Space", CSI "50;5u", "39/20 C"},
        // xterm modifyOtherKeys 2.
        {"mok Ctrl+Enter", CSI "27;5;13~", "1C/0A C"},
        {"mok Ctrl+M", CSI "27;5;109~", "32/0D C"},
        {"mok Ctrl+C", CSI "27;5;99~", "2E/03 C"},
        {"mok Ctrl+Space", CSI "27;5;32~", "39/20 C"},
        {"mok Ctrl+Esc", CSI "27;5;27~", "01/1B C"},
        {"mok Shift+Tab", CSI "27;2;9~", "0F/00 S"},
        {"mok Alt+a", CSI "27;3;97~", "1E/00 A"},
        {"mok Ctrl+Shift+A", CSI "27;6;65~", "1E/01 SC"},
        {"mok Shift+Enter", CSI "27;2;13~", "1C/0D S"},
        // Characters beyond ASCII.
        {"e acute", "\xc3\xa9", "00/82 -"},
        {"light shade", "\xe2\x96\x91", "00/B0 -"},
        {"pound", "\xc2\xa3", "00/9C -"},
        {"euro is not in the code page", "\xe2\x82\xac", ""},
        {"C1 control dropped", "\xc2\x85", ""},
        {"bad UTF-8 byte dropped", "\xc3(", "0A/28 -"},
        {"lone continuation dropped", "\x80z", "2C/7A -"},
        {"picture of a control is not a control", "\xe2\x98\xba", ""},
        // Replies, unknown sequences and strings.
        {"kitty reply", CSI "?1u", "KITTY=1"},
        {"DA1 reply", CSI "?62;22c", "DA1"},
        {"modifyOtherKeys reply", CSI ">4;2m", "MODKEYS=2"},
        {"unknown tilde key", CSI "99~", ""},
        {"focus in", CSI "I", ""},
        {"OSC with BEL, then a key",
         E "]0;title\x07"
           "a",
         "1E/61 -"},
        {"OSC with ST, then a key",
         E "]11;rgb:0/0/0" E "\\"
           "b",
         "30/62 -"},
        {"DCS with ST, then a key",
         E "P1$r0m" E "\\"
           "c",
         "2E/63 -"},
        {"OSC ended by a control",
         E "]0;ti\x03"
           "d",
         "2E/03 C, 20/64 -"},
        {"OSC over the cap", E "]" + std::string(PLAT_STRING_CAP + 10, 'x') + "\x07",
         // The cap ends the string; the rest is typed text.
         nullptr},
        {"CSI longer than any key", CSI + std::string(80, '1') + "~", nullptr},
        // Bracketed paste: characters only, controls dropped.
        {"paste",
         CSI "200~h\xc3\xa9\x01\r\n\x1c"
             "x" CSI "201~a",
         "23/68 -, 00/82 -, 2D/78 -, 1E/61 -"},
        {"paste with Esc inside", CSI "200~" E "x" CSI "201~", "2D/78 -"},
        // Mouse reports of a terminal left in mouse mode: never typed.
        {"X10 press, release and wheel, then a key",
         CSI "M %#" CSI "MC%#" CSI "M`%a" CSI "Ma%a"
             "k",
         "25/6B -"},
        {"X10 report with coordinates past 95",
         CSI "M "
             "\x7f\xff"
             "k",
         "25/6B -"},
        {"SGR press and release",
         CSI "<0;12;5M" CSI "<0;12;5m"
             "k",
         "25/6B -"},
        {"SGR wheel", CSI "<64;80;25M" CSI "<65;1;1M", ""},
        {"urxvt report",
         CSI "32;12;5M" CSI "35;12;5M"
             "k",
         "25/6B -"},
        {"X10 report cut short at the timeout", CSI "M %", ""},
    };
    return c;
}

TEST(TermDecode, ShouldDecodeEverySequence) {
    for (const Case& c : cases()) {
        // Cases without a fixed text depend on the string cap or on an overlong sequence;
        // ShouldNeverStickOnLongOrBrokenInput checks such inputs by their outline.
        if (!c.expect) continue;
        EXPECT_EQ(decode_all(c.bytes, c.table), c.expect) << c.name << ", input: " << hex(c.bytes);
    }
}

TEST(TermDecode, ShouldDecodeTheSameWhenBytesArriveOneByOne) {
    for (const Case& c : cases()) {
        // This proves that the two ways agree, not that either is right; the test above does that
        // for cases with an expected text. "STUCK" fails here too, since decode_bytewise never
        // returns it.
        std::string whole = decode_all(c.bytes, c.table);
        EXPECT_EQ(decode_bytewise(c.bytes, c.table), whole) << c.name << ", input: " << hex(c.bytes);
    }
}

TEST(TermDecode, ShouldNeverStickOnLongOrBrokenInput) {
    // A string over the cap ends at the cap, the rest comes out as typed
    // keys; an overlong CSI is dropped without swallowing what follows.
    std::string osc = E "]" + std::string(PLAT_STRING_CAP + 10, 'x') + "\x07";
    std::string got = decode_all(osc);
    EXPECT_NE(got, "STUCK");
    EXPECT_NE(got.find("2D/78 -"), std::string::npos) << "input: ESC ] x*" << PLAT_STRING_CAP + 10;
    // Each typed x adds "2D/78 -" and a separator, nine characters. Twenty keys make 20 x 7 + 19 x
    // 2 = 178, under the limit of 180, and a twenty-first would pass it. The input holds only ten
    // x more than the cap.
    EXPECT_LT(got.size(), (size_t)20 * 9) << "the cap let through too much: " << got.size();
    std::string csi = CSI + std::string(80, '1') + "~q";
    got = decode_all(csi);
    EXPECT_NE(got, "STUCK");
    // "10/71 -" is seven characters long, so just the last key, the q typed after the junk, is
    // compared. What the junk itself yields is left open.
    EXPECT_EQ(got.substr(got.size() - 7), "10/71 -") << "the key after the junk was lost: " << hex(csi);
}

TEST(TermDecode, ShouldWaitForTheRestOfASequence) {
    DecodeState st;
    DecodeConfig cfg;
    DecodeEvent ev;
    struct Partial {
        const char* bytes;
        const char* after_timeout;
    };
    // Each entry is the start of something longer. Esc Esc has to wait as well, because Esc [ A
    // after a first Esc is Alt+Up, and the last entry is two of the three bytes of a UTF-8
    // character. At the timeout some become the keys typed so far and others are dropped.
    const Partial partial[] = {
        {E, "01/1B -"}, {E E, "01/1B C"}, {CSI "1;5", ""}, {SS3, "18/00 SA"}, {CSI "[", ""}, {"\xe2\x96", ""},
    };
    for (const Partial& p : partial) {
        std::string in = p.bytes;
        // A fresh state for each entry keeps an unfinished sequence from reaching the next one.
        st = DecodeState{};
        // The timeout flag is false here, so 0 means that the decoder waits; decode_all on the
        // next line then lets the timeout pass.
        EXPECT_EQ(plat_decode(st, cfg, (const uint8_t*)in.data(), in.size(), false, &ev), 0u) << "input: " << hex(in);
        EXPECT_EQ(decode_all(in), p.after_timeout) << "input: " << hex(in);
    }
    // With the rest there, no timeout is needed.
    std::string whole = CSI "1;5H";
    st = DecodeState{};
    // The final H completes the sequence, so all six bytes are used by one call with the timeout
    // flag still false.
    EXPECT_EQ(plat_decode(st, cfg, (const uint8_t*)whole.data(), whole.size(), false, &ev), whole.size());
    EXPECT_EQ(describe(ev), "77/E0 C");
}

TEST(TermDecode, ShouldDecodeLatin1WhenTheLocaleIsNotUtf8) {
    // In UTF-8 the byte E9 would open a three-byte character and wait for the rest; with utf8 off
    // it is a whole character.
    EXPECT_EQ(decode_all("\xe9", KT_XTERM, false), "00/82 -");  // e acute in Latin-1
    EXPECT_EQ(decode_all("\x9b", KT_XTERM, false), "");         // C1 CSI is never a key
}

TEST(TermDecode, ShouldMarkPastedKeysAndTheFirstOfEachPaste) {
    // Two pastes with a typed c between them: the c shows that the mark ends with its paste, and
    // the d that a new paste starts a new mark.
    const std::string in = CSI "200~ab" CSI "201~c" CSI "200~d" CSI "201~";
    DecodeState st;
    DecodeConfig cfg;
    std::string got;
    const uint8_t* p = (const uint8_t*)in.data();
    size_t len = in.size();
    while (len > 0) {
        DecodeEvent ev;
        // The timeout flag can be true from the start because the whole input is already there, so
        // no sequence is cut short by it.
        size_t n = plat_decode(st, cfg, p, len, true, &ev);
        // Stops the test on 0, which would otherwise repeat the same call without end.
        ASSERT_GT(n, 0u);
        // The paste brackets themselves are used up without a key event, so they add nothing. A
        // key is written with ^ when it opens a paste, p when it is a later pasted key, and bare
        // when typed; paste_start is asked first so that an opening key shows as ^ and not as p.
        if (ev.kind == DK_KEY)
            got += std::string(1, (char)ev.key.ch) + (ev.key.paste_start ? "^" : ev.key.pasted ? "p" : "") + " ";
        p += n;
        len -= n;
    }
    EXPECT_EQ(got, "a^ bp c d^ ");
}

}  // namespace

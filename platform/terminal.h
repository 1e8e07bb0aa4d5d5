// The terminal: raw input decoded to PC keystrokes, the cell buffer drawn.
//
// The decoder turns terminal input (kitty keyboard protocol, xterm
// modifyOtherKeys, legacy xterm/VTE/tmux/Linux-console sequences and the
// fallbacks for keys a plain terminal cannot send) into what a PC keyboard
// would have reported: a scan code, a character and the Shift/Ctrl/Alt
// state. The screen engine turns that into a key code.
//
// Three layers, each usable alone:
//   code page   CP437 <-> Unicode through our own table (every byte has a
//               printable glyph; 0 shows as a blank), and the ASCII plus DEC
//               line-drawing fallback for terminals that are not UTF-8.
//   decoder     plat_decode(): a pure function from input bytes to one event.
//   renderer    plat_render(): a pure function from a cell buffer and what
//               the terminal already shows to the bytes of one frame.
//   session     plat_term_open/close/flush/read: the real terminal (raw
//               mode, alternate screen, key protocol, signals, restore).
//
// Scan codes follow the BIOS enhanced-keyboard read: keys of the separate
// cursor block report character 0xE0 (Home = 47/E0), the same keys on the
// keypad report 0x00 (47/00); keypad Enter is E0/0D, keypad / is E0/2F;
// keypad digits with NumLock report the keypad scan code and the digit
// (keypad 7 = 47/37). Terminals cannot tell the two cursor blocks apart
// except under the kitty protocol, so cursor keys normally arrive as the
// grey block.
//
// Keys a plain terminal cannot send, and what to type instead. The decoder
// accepts both forms in every terminal, so the help can name one key for
// all of them.
//
//   key wanted          key code  type instead            bytes
//   ------------------  --------  ----------------------  -------------------
//   Ctrl+Enter          280       Ctrl+J or Alt+Enter     0A / ESC 0D
//   Ctrl+M (mark all)   589       Alt+M                   ESC m
//   Shift+grey minus    277       Alt+- (Alt and minus)   ESC -
//   grey + / grey -     267/264   keypad + / - (keypad    SS3 k / SS3 m
//                                 mode is switched on)    (console SS3 l / S)
//   grey +              267       Alt++ (Alt+Shift+=)     ESC +
//   keypad *            260       Alt+*                   ESC *
//   Ctrl+Esc            279       Alt+Esc (the menu bar   ESC ESC
//                                 takes Ctrl+Q too)
//   Ctrl+Space          290       Ctrl+2 (Ctrl+@)         00 / CSI 50;5u
//   Ctrl-Break          (flag)    Ctrl+\ ; kitty also     1C / CSI 57362;5u
//                                 Ctrl+Pause; SIGINT
//   Ctrl-\ (flip case)  604       Alt+\                   ESC \ (at the Esc
//                                                         timeout)
//   Ctrl+PgUp/PgDn      284/288   Alt+PgUp / Alt+PgDn     CSI 5;3~ / 6;3~
//   Ctrl+Home/End       283/287   Alt+Home / Alt+End      CSI 1;3H / 1;3F
//   Ctrl+Left/Right     285/286   Alt+Left / Alt+Right    CSI 1;3D / 1;3C
//   F1 .. F10           2049-58   Alt+1 .. Alt+9, Alt+0   ESC 1 .. ESC 0
//   Shift+Tab (console) 276       Shift+Tab               ESC 09
//
// Under the kitty protocol every key comes as an escape code (flags 1, 4,
// 8, 16), so the keypad differs from the main keyboard; a key that types
// text without Ctrl or Alt is taken as that text.
//
// Ctrl+C is the program's copy key (579): the terminal sends 03 with ISIG
// off, and SIGINT from outside (kill -INT) raises the Ctrl-Break flag. In
// legacy mode Ctrl+H and Backspace both send a Backspace, and Ctrl+J is
// always Ctrl+Enter. Plain Esc waits PLAT_ESC_TIMEOUT_MS for a following
// byte (under tmux add its escape-time: `set -s escape-time 10`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cells.h"
#include "errors.h"  // Err (header only: platform sits below runtime)

// Same bit values as the screen engine's keyboard state bits.
enum : unsigned { PK_SHIFT = 1, PK_CTRL = 2, PK_ALT = 4 };

struct PcKey {
    uint8_t scan = 0;
    uint8_t ch = 0;
    unsigned state = 0;
    bool pasted = false;       // part of a bracketed paste, not typed
    bool paste_start = false;  // the first key of a paste
};

constexpr int PLAT_ESC_TIMEOUT_MS = 30;
// Under the kitty protocol Esc is CSI 27u, so a bare ESC byte can only be a
// sequence split across reads; wait a little longer for the rest.
constexpr int PLAT_KITTY_ESC_TIMEOUT_MS = 100;
// Cap on an OSC/DCS/APC string we skip, so a stray opener cannot swallow
// the keyboard.
constexpr size_t PLAT_STRING_CAP = 512;

// ---------------------------------------------------------------- code page

// The glyph of a CP437 byte as a Unicode code point; 0 gives U+0020 and
// 0x01-0x1F, 0x7F their pictures, so no byte is ever a control character.
uint32_t plat_cp437_to_unicode(uint8_t ch);
// The same glyph as UTF-8 text, for text files and the screen as text.
const char* plat_cp437_utf8(uint8_t ch);
// A Unicode code point to CP437; -1 for control characters (C0, DEL, C1)
// and anything the code page lacks. 0x20-0x7E map to themselves.
int plat_unicode_to_cp437(uint32_t cp);
// Text typed on the command line (UTF-8) as the books spell text (code
// page 437). False when it is not UTF-8 or holds a character the code page
// lacks.
bool plat_utf8_to_cp437(const std::string& utf8, std::string* cp437);
// A CP437 byte on a terminal without UTF-8: *dec says whether the returned
// byte is to be sent under the DEC special graphics set (ESC ( 0).
// The byte is always printable 7-bit ASCII.
char plat_cp437_to_ascii(uint8_t ch, bool* dec);

// ------------------------------------------------------------------ decoder

enum KeyTable : uint8_t {
    KT_XTERM = 0,  // xterm, VTE, tmux, screen, kitty, foot, WezTerm, ...
    KT_LINUX = 1,  // the Linux console (TERM=linux): SS3 S is keypad minus
};

struct DecodeConfig {
    KeyTable table = KT_XTERM;
    bool utf8 = true;  // input bytes >= 0x80 are UTF-8 (else Latin-1)
};

// What the decoder carries from one call to the next.
struct DecodeState {
    bool in_paste = false;     // between CSI 200~ and CSI 201~
    bool paste_fresh = false;  // no key of the paste reported yet
    bool in_string = false;    // skipping an OSC/DCS/APC string
    size_t string_len = 0;     // bytes of it skipped so far
};

enum DecodeKind : uint8_t {
    DK_NONE = 0,           // bytes consumed, nothing to report
    DK_KEY = 1,            // ev.key is a keystroke
    DK_BREAK = 2,          // Ctrl-Break
    DK_REPLY_KITTY = 3,    // CSI ? flags u: the kitty protocol is there
    DK_REPLY_DA1 = 4,      // CSI ? ... c: the end of our start-up queries
    DK_REPLY_MODKEYS = 5,  // CSI > 4 ; n m: modifyOtherKeys level n
};

struct DecodeEvent {
    DecodeKind kind = DK_NONE;
    PcKey key;
    int value = 0;  // the flags or level of a reply
};

// Decodes the next event from buf[0..len). Returns the bytes consumed, or 0
// when buf holds only the start of a sequence: call again with more bytes,
// or with at_end once the Esc timeout has passed (then an incomplete
// sequence is taken as what it would be if typed alone, e.g. Esc or Alt+[).
// With len > 0 and at_end the result is never 0.
size_t plat_decode(DecodeState& st, const DecodeConfig& cfg, const uint8_t* buf, size_t len, bool at_end,
                   DecodeEvent* ev);

// ----------------------------------------------------------------- renderer

struct TermCaps {
    bool utf8 = true;            // else ASCII plus DEC line drawing
    bool linux_console = false;  // bright colours by bold, cursor by CSI ?Nc
    bool colour = true;          // else reverse video, bold and blink only
};

// What the terminal shows, as far as we know it, by terminal row.
struct RenderState {
    Cell shown[SCR_ROWS][SCR_COLS];
    bool row_known[SCR_ROWS] = {};  // false: a row scrolled in, contents unknown
    bool valid = false;             // false: the next frame clears and redraws all
    int view_skip = -1;             // on a 24-row terminal the buffer row left out
    int term_rows = SCR_ROWS;       // the terminal's size
    int term_cols = SCR_COLS;
    bool small_shown = false;  // the resize message is on the screen
    int small_rows = 0, small_cols = 0;
    int attr = -1;                         // SGR in force; -1 unknown
    bool dec_graphics = false;             // ESC ( 0 in force
    int cursor_row = -1, cursor_col = -1;  // where output left the cursor; -1 unknown
    int shape = -1;                        // CursorShape last sent; -1 unknown
    int cursor_colour = -1;                // CursorColour last sent; -1 none
    // The scroll region in force, terminal rows; -1 the whole screen, -2
    // unknown (after a resize the terminal may have reset it).
    int region_top = -1, region_bottom = -1;
};

// The smallest terminal the screens are drawn on. On 24 rows one row of
// the 25 is left out: one that holds nothing but blanks and the sides of
// frames, else a row of frame lines, else the top row (the bottom one when
// the cursor is on the top row). The cursor's row is never left out.
constexpr int PLAT_MIN_ROWS = 24;
// The buffer row a 24-row view leaves out; prev_skip (-1: none) is kept
// while it still qualifies, so that the view does not jump.
int plat_view_skip(const CellBuffer& buf, int prev_skip);

// The cursor colour the renderer sets (OSC 12) for the cell under the
// cursor, so that the cursor never takes the colour of the cell's
// background: black on light backgrounds, white on dark ones (#010101 and
// #fefefe, which no terminal's default colours equal).
enum CursorColour : uint8_t { CURSOR_COLOUR_BLACK = 0, CURSOR_COLOUR_WHITE = 1 };
CursorColour plat_cursor_colour(uint8_t attr);
// How light a PC colour (0-15) looks: 0 (black) to 255 (white).
int plat_colour_luma(int colour);

// Forgets what the terminal shows: the next frame redraws everything.
void plat_render_invalidate(RenderState& rs);
// Appends to *out the bytes that bring the terminal from rs to the buffer
// (only changed cells; rows that moved up or down as a block are scrolled
// with a scroll region), clears the buffer's dirty marks and updates rs.
// A terminal of 24 rows shows the 25 rows less one (plat_view_skip); a
// smaller one gets only the message "resize to 80x25 (now WxH)".
void plat_render(RenderState& rs, CellBuffer& buf, const TermCaps& caps, std::string* out);

// ------------------------------------------------------------------ session

enum TermProtocol : uint8_t {
    TP_LEGACY = 0,             // no extended keys (Linux console, or no answer)
    TP_MODIFY_OTHER_KEYS = 1,  // CSI > 4 ; 2 m was sent (xterm, tmux, WezTerm)
    TP_KITTY = 2,              // CSI > 1 u was pushed
};

enum TermRead : uint8_t {
    TR_KEY = 0,      // *key holds the keystroke
    TR_TIMEOUT = 1,  // no key within the time asked for
    TR_HANGUP = 2,   // the terminal is gone, or SIGTERM/SIGHUP: end the program
    TR_BREAK = 3,    // Ctrl-Break (key or SIGINT); plat_break_take() is now set
};

// Why the terminal named by TERM cannot run the screens (TERM unset or
// "dumb"), or nullptr when it can. plat_term_open refuses such a terminal.
const char* plat_term_refusal(const char* term);
// False for terminals without colour (vt100 and the like): they get
// reverse video, bold and blink instead of colours.
bool plat_term_has_colour(const char* term);

// Opens the controlling terminal (standard input and output when both are
// terminals, else /dev/tty): raw mode, alternate screen, autowrap off,
// bracketed paste, keypad mode, the key protocol, and the signal handlers
// that restore the terminal on every way out. Sets the bell descriptor.
// Returns ERR_NONE, or ERR_INVALID_HANDLE (*os_errno set) when there is no
// terminal. Opening an open terminal does nothing.
[[nodiscard]] Err plat_term_open(int* os_errno);
// Restores the terminal in the reverse order of opening and swallows
// replies still under way. Safe to call twice and from an exit hook
// (rt_set_exit_hook(plat_term_close)).
void plat_term_close();
TermProtocol plat_term_protocol();
// Draws the buffer: one write() per frame. The buffer is remembered, and
// drawn again in full after SIGCONT or a change of the terminal's size.
void plat_term_flush(CellBuffer& buf);
// Waits up to timeout_ms (-1: for ever) for the next keystroke.
TermRead plat_term_read(int timeout_ms, PcKey* key);
// The Ctrl-Break flag: returns whether it was raised and clears it.
bool plat_break_take();

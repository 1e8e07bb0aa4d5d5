// The tape calculator: amount, operator, amount ... with every amount and
// operator printed on an 11-line tape that scrolls upwards.
//
// States: waiting for an amount, waiting for an operator (after "=" and
// "s" it keeps waiting for one). The operator waiting in the operator field
// is applied to the total when the next amount is entered; a blank one
// makes that amount the new total.
#include "calculator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "fixstr.h"
#include "keys.h"
#include "pictures.h"
#include "screen.h"
#include "winbuild.h"

namespace {

constexpr int TAPE_LINES = 11;
constexpr int F_AMOUNT = 1, F_OPERATOR = 2;

constexpr int16_t TAPE_COLOR = 0x70;       // black on light grey
constexpr int16_t OPERATORS_COLOR = 0x20;  // black on green
constexpr int16_t OPERATORS_TITLE = 0x2F;
constexpr int16_t CALC_COLOR = 0x60;  // black on brown
constexpr int16_t CALC_TITLE = 0x6F;
constexpr int16_t FIELD_COLOR = 0x70;
constexpr int16_t HIDDEN_COLOR = 0x11;  // blue on blue
constexpr int16_t INSTRUCTIONS_COLOR = 0x07;

enum { V_AMOUNT, V_OPERATOR, V_RESULT, V_TAPE_INDEX, V_TAPE_VALUE, V_TAPE_OP, V_COUNT };

constexpr char SIDE[] = {DBL_V, 0};
constexpr ScrRule INSTRUCTIONS_BOTTOM = scr_rule(DBL_BL, DBL_H, 78, DBL_BR);

struct CalcItems {
    ItemList<48> l;
    int tape_value = 0, tape_op = 0, result = 0;
};

constexpr CalcItems ITEMS = [] {
    CalcItems c;
    auto& l = c.l;
    // The tape.
    scr_add_box(l, 1, 37, 13, 20, TAPE_COLOR, LO_FRAME_SINGLE);
    l.add({.kind = IT_REPEAT,
           .row = 2,
           .col = 38,
           .rows = TAPE_LINES,
           .cols = 1,
           .row_step = 1,
           .members = 2,
           .var = V_TAPE_INDEX});
    c.tape_value = l.add({.kind = IT_DISPLAY, .row = 2, .col = 41, .pic = &PIC_TEXT, .width = 12, .var = V_TAPE_VALUE});
    c.tape_op = l.add({.kind = IT_DISPLAY, .row = 2, .col = 54, .pic = &PIC_TEXT, .width = 1, .var = V_TAPE_OP});
    // The operators.
    scr_add_box(l, 11, 13, 10, 17, OPERATORS_COLOR, LO_FRAME_DOUBLE);
    scr_add_text(l, 12, 17, "OPERATORS", OPERATORS_TITLE);
    scr_add_text(l, 13, 13, JOINED_RULE<17>.s);
    scr_add_text(l, 14, 14, "  + = Add      ");
    scr_add_text(l, 15, 14, "  - = Subtract ");
    scr_add_text(l, 16, 14, "  * = Multiply ");
    scr_add_text(l, 17, 14, "  / = Divide   ");
    scr_add_text(l, 18, 14, "  = = Total    ");
    scr_add_text(l, 19, 14, "  c = Clear    ");
    // The calculator.
    scr_add_box(l, 14, 34, 7, 26, CALC_COLOR, LO_FRAME_DOUBLE);
    scr_add_text(l, 15, 42, "CALCULATOR", CALC_TITLE);
    l.add({.kind = IT_LITERAL, .row = 16, .col = 36, .opts = LO_FRAME_SINGLE, .rows = 3, .cols = 22});
    l.add({.kind = IT_ENTRY, .row = 17, .col = 40, .color = FIELD_COLOR, .pic = &PIC_CALCULATOR, .var = V_AMOUNT});
    l.add({.kind = IT_ENTRY,
           .row = 17,
           .col = 54,
           .color = FIELD_COLOR,
           .opts = EO_IMMEDIATE,
           .pic = &PIC_TEXT,
           .width = 1,
           .var = V_OPERATOR});
    // The instructions, and the copy of the result nobody sees.
    l.add({.kind = IT_BOX, .row = 21, .col = 1, .color = INSTRUCTIONS_COLOR, .rows = 4, .cols = 80});
    for (int row = 21; row <= 23; row++) {
        scr_add_text(l, row, 1, SIDE);
        scr_add_text(l, row, 80, SIDE);
    }
    scr_add_text(l, 24, 1, INSTRUCTIONS_BOTTOM.s);
    scr_add_text(l, 22, 4, "1.  Enter AMOUNT (Press ENTER)   2.  Enter OPERATOR and AMOUNT (Press ENTER)");
    scr_add_text(l, 23, 27, "3.  Press = Key for TOTAL");
    c.result = l.add(
        {.kind = IT_DISPLAY, .row = 23, .col = 3, .color = HIDDEN_COLOR, .pic = &PIC_CALCULATOR, .var = V_RESULT});
    return c;
}();

constexpr ScrScreen SCREEN = {.rows = 25,
                              .cols = 80,
                              .row = 1,
                              .col = 1,
                              .color = 0x07,
                              .bg = BG_TRANSPARENT,
                              .opts = SO_SAVE_UNDER,
                              .help = "CALC",
                              .items = ITEMS.l.items,
                              .n_items = ITEMS.l.n};

struct TapeLine {
    bool used = false;  // a blank line shows nothing, not 0.00
    double value = 0;
    char op = ' ';
};

struct Calc {
    double amount = 0, total = 0, result = 0;
    char op[1] = {' '};
    bool escape = false, done = false;
    TapeLine tape[TAPE_LINES + 1];  // 1-based; line 11 is the current one
    // What one tape row shows.
    char line_value[12];
    char line_op[1];
    int16_t line_index = 1;
};

TapeLine& current(Calc& c) { return c.tape[TAPE_LINES]; }

void draw_tape(Calc& c) {
    for (int n = 1; n <= TAPE_LINES; n++) {
        const TapeLine& t = c.tape[n];
        fs_set(c.line_value, t.used ? pic_format_double(PIC_CALCULATOR, t.value) : "");
        c.line_op[0] = t.op;
        c.line_index = (int16_t)n;
        scr_display_item(ITEMS.tape_value);
        scr_display_item(ITEMS.tape_op);
    }
}

// Lines move up one; what moves keeps three places, as the long tape
// picture holds it.
void scroll_tape(Calc& c) {
    for (int n = 1; n < TAPE_LINES; n++) {
        c.tape[n] = c.tape[n + 1];
        if (c.tape[n].used) {
            const std::string shown = pic_format_double(PIC_CALCULATOR_LONG, c.tape[n].value);
            c.tape[n].value = dec_to_double(pic_read_number(PIC_CALCULATOR_LONG, shown));
        }
    }
    current(c) = TapeLine{};
    draw_tape(c);
}

void write_value(Calc& c, double v) {
    current(c).used = true;
    current(c).value = v;
    draw_tape(c);
}

void write_op(Calc& c, char op) {
    current(c).op = op;
    draw_tape(c);
}

double to_cents(double v) { return std::round(v * 100.0) / 100.0; }

// Accepts one field; false (with the flag set) after Esc or Ctrl+Enter.
bool accept_field(Calc& c, int field) {
    scr_select(field);
    scr_accept();
    const KeyCode key = scr_keycode();
    if (key == ESC_KEY || key == KEY_INPUT_END) c.escape = true;
    if (key == CTRL_ENTER_KEY) c.done = true;
    return !c.escape && !c.done;
}

void apply(Calc& c) {
    switch (c.op[0]) {
        case ' ':
            c.total = c.amount;
            break;
        case '+':
            c.total += c.amount;
            break;
        case '-':
            c.total -= c.amount;
            break;
        case '*':
            c.total *= c.amount;
            break;
        case '/':
            c.total = c.amount == 0 ? 0 : c.total / c.amount;
            break;
        default:
            break;
    }
}

void accept_amount(Calc& c) {
    if (!accept_field(c, F_AMOUNT)) return;
    apply(c);
    write_value(c, c.amount);
    c.total = to_cents(c.total);
}

void show_fields(Calc& c) {
    c.op[0] = ' ';
    scr_display();
    scr_display_item(ITEMS.result);
}

// Returns when the next amount is to follow (or on Esc / Ctrl+Enter).
void accept_operator(Calc& c) {
    c.op[0] = ' ';
    scr_display(F_OPERATOR, F_OPERATOR);
    for (;;) {
        if (!accept_field(c, F_OPERATOR)) return;
        // Enter alone asks for the total; a typed character ends the edit by itself.
        const char typed = scr_keycode() == ENTER_KEY ? '=' : c.op[0];
        const char op = (char)std::tolower((unsigned char)typed);
        switch (op) {
            case '+':
            case '-':
            case '*':
            case '/':
                c.amount = 0;
                c.op[0] = op;
                scr_display();
                write_op(c, op);
                return;
            case '=':
                c.amount = c.total;
                show_fields(c);
                write_op(c, '=');
                scroll_tape(c);
                write_value(c, c.total);
                break;
            case 'c':
                c.amount = c.total = c.result = 0;
                show_fields(c);
                write_op(c, 'c');
                scroll_tape(c);
                write_value(c, c.total);
                scr_display_item(ITEMS.result);
                return;
            case 's':
                c.total = -c.total;
                c.amount = c.total;
                c.result = c.total;
                show_fields(c);
                write_op(c, 's');
                scroll_tape(c);
                write_value(c, c.total);
                break;
            default:
                // Blanked, or the one-position field, still full, would refuse
                // the operator typed next.
                c.op[0] = ' ';
                scr_display(F_OPERATOR, F_OPERATOR);
                break;
        }
    }
}

}  // namespace

void CALC_IT() { (void)CALC(); }

double CALC(int row, int col, double value) {
    // Keypad * types the operator, here and in every later field.
    scr_translate_key(GREY_STAR_KEY, (KeyCode)'*');
    Calc c;
    c.amount = value;
    c.result = value;
    ScrScreen screen = SCREEN;
    if (row != -1) screen.row = (uint8_t)std::clamp(row, 1, 5);
    if (col != -1) screen.col = (uint8_t)std::clamp(col, 1, 40);
    const BoundVar vars[V_COUNT] = {scr_var(c.amount),     scr_var(c.op),         scr_var(c.result),
                                    scr_var(c.line_index), scr_var(c.line_value), scr_var(c.line_op)};
    scr_open(screen, vars);
    scr_alert(ESC_KEY);
    scr_alert(CTRL_ENTER_KEY);
    scr_display();
    scroll_tape(c);
    for (;;) {
        accept_amount(c);
        if (!c.escape && !c.done) {
            c.result = c.total;
            scr_display_item(ITEMS.result);
            accept_operator(c);
        }
        if (c.escape) {
            c.result = 0;
            break;
        }
        if (c.done) break;
        scroll_tape(c);
    }
    scr_alert();
    scr_close(screen);
    return c.result;
}

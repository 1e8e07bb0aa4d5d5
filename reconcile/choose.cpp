// The print menu of the worksheet: the reconciliation and its two lists.
// It stays open after each document until Esc or REJECT_KEY.
#include "reconcile.h"

#include "keys.h"
#include "lists.h"
#include "screen.h"
#include "winbuild.h"

namespace {

constexpr int16_t MENU_COLOR = 0x70;
constexpr int16_t MENU_HILITE = 0x07;
constexpr int MENU_FIELD = 1;

struct Choice {
    const char* text;
    void (*proc)();
};

constexpr Choice CHOICES[] = {
    {" Reconciliation      ", PRT_RECON},
    {" Deposits in Transit ", DIT_LIST},
    {" Outstanding Checks  ", CHECK_LIST},
};

constexpr ItemList<12> MENU = [] {
    ItemList<12> l;
    scr_add_frame<23>(l, 1, 1, 8, MENU_COLOR);
    scr_add_text(l, 2, 10, "Print");
    l.add({.kind = IT_MENU, .row = 4, .col = 2, .members = 3});
    for (int i = 0; i < 3; i++)
        l.add({.kind = IT_MENU_ITEM,
               .row = (uint8_t)(4 + i),
               .col = 2,
               .color = MENU_COLOR,
               .width = 21,
               .text = CHOICES[i].text,
               .hilite = MENU_HILITE});
    return l;
}();

// No position: the engine opens it next to the field that was current.
constexpr ScrScreen MENU_SCREEN = {
    .rows = 8, .cols = 23, .color = MENU_COLOR, .bg = BG_CLEAR, .items = MENU.items, .n_items = MENU.n};

}  // namespace

void CHOOSE() {
    scr_open(MENU_SCREEN);
    for (;;) {
        scr_alert();
        scr_alert(ESC_KEY);
        scr_alert(REJECT_KEY);
        scr_select(MENU_FIELD);
        scr_accept();
        const KeyCode key = scr_keycode();
        if (key == ESC_KEY || key == REJECT_KEY || lst_input_ended()) break;
        const int chosen = scr_choice();
        if (chosen < 1 || chosen > 3) continue;
        CHOICES[chosen - 1].proc();
        scr_menu_highlight(MENU_FIELD, chosen);
    }
    scr_close(MENU_SCREEN);
}

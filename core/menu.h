// The main menu: the menu bar PULLDNTK and its four pull-downs.
//
// The bar screen stays open for the whole run, under the pull-downs and
// under every screen their items open. A pull-down stays open while its
// item's procedure runs and after it returns, until Esc, Left or Right.
// Left and Right leave the pull-down with a direction request in
// MENU_LEVEL (1 left, 2 right), which the bar turns into the pull-down next
// to it, wrapping round among the four pull-downs.
#pragma once

// Reads the defaults, lets the user confirm the bank, then runs the bar
// until "Quit" (or Ctrl+Esc) and returns: the program ends.
void PULLDNTK();

void ENTER();
void REPORTS();
void MAINT();
void UTILITIES();
// Backups under Utilities: the backups of the books, and a restore of one.
void BACKUPS();

// The bar's items, by their number in the bar.
enum BarItem : int {
    BAR_NONE = 0,
    BAR_ENTER = 1,
    BAR_REPORTS = 2,
    BAR_MAINT = 3,
    BAR_UTILITIES = 4,
    BAR_QUIT = 5,
};

// The pull-down reached from bar item `from` by a direction request
// (1 left, 2 right); the four pull-downs form a ring and "Quit" is never
// reached this way. Any other request leaves `from` as it is.
int menu_next_pulldown(int from, int direction);

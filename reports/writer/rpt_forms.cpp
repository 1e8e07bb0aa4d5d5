#include "rpt_forms.h"

#include "fixstr.h"
#include "lists_int.h"
#include "records.h"
#include "report_writer.h"
#include "screen.h"

std::string rpt_center35(std::string_view s) { return str_center(s, 35); }

void rpt_center_field(char (&s)[35]) { fs_set(s, rpt_center35(fs_view(s))); }

FormEnd rpt_run_form(const SmallForm& form, KeyCode* ending) {
    for (;;) {
        scr_alert(CTRL_ENTER_KEY);
        scr_alert(REJECT_KEY);
        scr_alert(ESC_KEY);
        if (form.extra_key) scr_alert(form.extra_key);
        scr_accept();
        const KeyCode key = scr_keycode();
        const int field = scr_field();
        *ending = key;
        if (key == REJECT_KEY || key == ESC_KEY || lst_input_ended()) return FORM_ABANDONED;
        if (form.extra_key && key == form.extra_key) {
            scr_update(field, field);
            if (form.on_extra) form.on_extra();
            scr_select(field);
            continue;
        }
        if (field == 1) continue;
        int last = field;
        if (key == CTRL_ENTER_KEY) {
            scr_update();
            last = form.completion - 1;
        }
        bool refused = false;
        for (int f = field; f <= last && f < form.completion && !refused; f++)
            refused = form.check && !form.check(f, key);
        if (refused) continue;
        if (key == CTRL_ENTER_KEY || field >= form.completion) {
            ACTION = 0;
            return FORM_DONE;
        }
    }
}

// The period reports of the register: the check register, deposit details,
// check details by check and check distribution by expense account.
//
// Each is a routed report started from the reports menu: the printer
// reminder, "Print Report" for the heading and the period, the "Building
// report" window while the lines are written to the report file
// (REPORT_DEVICE), then the Screen / Printer / Disk choice. Esc (or the
// reject key after a block) while building cancels: the report file keeps
// what was written, closed with its page footer, and nothing is routed.
//
// All four select by BANK_NAME and PERIOD_START .. PERIOD_END (both ends
// included); the check reports take only expense allocation lines
// (accounts above 199).
#pragma once

// "CHECK REGISTER": every entry of the period in date and I.D. order, the
// bank's stored beginning balance, the period's sub-totals and the ending
// balance. Leaves the balance it printed in BEGIN_BALANCE.
void PRT_REGISTER();
// "DEPOSIT DETAILS": every deposit (amount not 0) of the period.
void DEPOSIT_DETA();
// "CHECK DETAILS": expense allocation lines grouped by check I.D. number.
void CHECK_DETAIL();
// "CHECK DISTRIBUTION": expense allocation lines grouped by account.
void DISTRIBUTION();

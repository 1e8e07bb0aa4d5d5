// The cash flow statements: income and outflow allocation lines of the
// report period summed by section and account, each with its share of the
// total income of all dates, and the excess (deficit) of income over
// outflow. Printed straight to the printer; REJECT_KEY stops the printing.
#pragma once

// "CASH FLOW STATEMENT" of the current bank account (BANK_NAME).
void CASH();
// The same statement over every bank account ("CONSOLIDATED").
void CASH2();

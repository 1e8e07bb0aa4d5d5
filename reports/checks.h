// Check printing on continuous check forms, the amount in words, and the
// payee history and tax information reports.
#pragma once

#include <string>

#include "decimal.h"

// The amount in words of REG.CHE_AMOUNT, 80 characters: the words, the
// cents as "nn/100" and asterisks, left-aligned and blank-padded; 80
// blanks for an amount of 0.
std::string CKWORDS();
// The same for any amount (the magnitude is spelled, as the check amount
// picture shows it).
std::string ck_words(Dec amount);

// Prints the current bank's checks with I.D. numbers from FIRST_CHECK to
// LAST_CHECK on 21-line check forms, straight to the printer. REJECT_KEY
// typed while printing stops after the form being printed.
void PRT_MYCHECKS();
// The range window: sets FIRST_CHECK and LAST_CHECK; F2 shows the check
// lookup table.
void THOSE_CHECKS();

// "PAYEE HISTORY": the period's checks of the current bank by payee, with
// a sub-total per payee and the total; a routed report.
void PAY_HIST();
// "TAX RETURN INFORMATION": the period's allocation lines marked "T", of
// every bank, by account with a sub-total per account; a routed report.
void TAX();

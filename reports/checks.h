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

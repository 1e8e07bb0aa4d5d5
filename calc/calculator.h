// The tape calculator, opened with F9 from the register.
#pragma once

void CALC_IT();
// row (1-5), col (at most 40) and value may be omitted (-1 / 0): the
// program calls it with none of them.
double CALC(int row = -1, int col = -1, double value = 0);

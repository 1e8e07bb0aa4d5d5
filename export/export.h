// `cashwright export --format ledger|beancount`: the books as a journal
// of plain-text accounting, read back without error by ledger, hledger
// and bean-check, with balances equal to the program's own.
//
// Each check credits its bank and debits the accounts of its allocation
// lines, each deposit the reverse; an entry without lines goes whole to
// its own account (or to "Unallocated"), and a difference between an
// entry and its lines goes to "Unallocated" so that the bank's balance
// stays the program's. Cleared entries carry "*", the I.D. number is the
// transaction's code, the beginning balance an opening entry.
#pragma once

// argv[0] is "export". Exit status: 0 done, 1 the books cannot be read or
// the journal not written, 2 a usage error.
int ex_export_main(int argc, char** argv);

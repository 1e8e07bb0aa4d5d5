// Shared fixture of the list tests: the application harness with a headless
// screen from the start (the procedures are still open when the scripted keys
// run out), banks and balances made by the engine, and the four lists read
// back from disk.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "keyscript.h"
#include "lists.h"

class ListsTest : public AppTest {
protected:
    void SetUp() override {
        open_test_dir("cw_lists");
        start_keys({});
        create_data_files();
    }
};

// Every record of a file in the order of a key, each as text made by `show`.
template <typename F>
std::vector<std::string> read_by_key(const Key& k, F show) {
    std::vector<std::string> out;
    SET(k);
    for (;;) {
        NEXT(*k.file);
        if (err_code() != 0) break;
        out.push_back(show());
    }
    return out;
}

inline std::vector<std::string> payees_on_disk() {
    return read_by_key(PAY_COMBO_KEY,
                       [] { return fs_get(PAY.NAME) + "|" + fs_get(PAY.ADDRESS) + "|" + fs_get(PAY.CSZ); });
}
inline std::vector<std::string> accounts_on_disk() {
    return read_by_key(ACC_NAME_KEY, [] { return fs_get(ACC.NAME) + "|" + dec_to_text(ACC.ACCT); });
}
inline std::vector<std::string> banks_on_disk() {
    return read_by_key(BAN_NAME_KEY, [] { return std::string(fs_view(BAN.NAME)); });
}
inline std::vector<std::string> balances_on_disk() {
    return read_by_key(BEG_BANK_KEY, [] { return std::string(fs_view(BEG.BANK)) + "|" + dec_to_text(BEG.BEG_BAL); });
}

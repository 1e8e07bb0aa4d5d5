// Keys of a data file: declarations, key values and the key files that hold
// them.
//
// Every key lives in its own key file next to the data file: a B+ tree of
// 512-byte nodes whose leaves hold one entry (record number, key value) per
// record, in key order, chained left to right. The key value is built from
// the record bytes so that comparing two values as unsigned bytes gives the
// order of the field values; among equal values entries follow ascending
// record number. A record whose key value is blank gets no entry unless the
// key carries KEY_ATTR_BLANKS.
//
// The operations that read and write records through a key (SET, GET,
// POINTER, RECORDS, BUILD on a key) are declared in datafile.h beside the
// operations on the data file itself; this header holds what a key is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int KF_MAX_COMPONENTS = 8;

// Key attribute bits, as stored in the key descriptor and the key file.
constexpr uint8_t KEY_ATTR_INDEX = 0x01;   // built on demand, ".I" extension
constexpr uint8_t KEY_ATTR_DUP = 0x10;     // equal values allowed
constexpr uint8_t KEY_ATTR_NOCASE = 0x20;  // a-z stored as A-Z
constexpr uint8_t KEY_ATTR_BLANKS = 0x40;  // blank values get entries too

struct KeyDecl {
    const char* name;  // with its prefix, e.g. "REG:ID_NO_KEY"
    uint8_t attributes;
    uint8_t n_components;
    // 1-based field numbers of the components, in order; all ascending.
    uint16_t components[KF_MAX_COMPONENTS];
};

struct DataFile;

// A key of an open (or closable) data file: its 1-based number among the
// file's keys. Keys are plain values naming a file and a number.
struct Key {
    DataFile* file;
    int key_no;
};

// One problem found by kf_check_key per line, already worded for a user.
using KfProblems = std::vector<std::string>;

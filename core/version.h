/*
 * Holds the program's version as a literal that adjacent strings can join.
 */
#pragma once
#define CASHWRIGHT_VERSION "0.1.0"

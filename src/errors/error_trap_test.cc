/*
 * Holds one test that passes once the header above compiles.
 */
#include "errors/error_trap.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) { SUCCEED(); }

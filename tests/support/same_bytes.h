#pragma once
// Compares two byte strings as a test compares files: a failure says their
// sizes, hashes and where they first differ, never the bytes themselves.
// Printing two big strings would cost GoogleTest their edit distance, which
// for two photos is gigabytes.
#include <gtest/gtest.h>
#include <string>

namespace testing_support {

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

}  // namespace testing_support

/*
 * Equal strings pass at once; otherwise the failure text is built from a summary of each string
 * and the first offset where they part.
 */
#include "tests/support/same_bytes.h"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <sstream>

namespace testing_support {

namespace {

std::string Describe(const std::string& bytes) {
  std::ostringstream s;
  // The size goes in before std::hex, which would otherwise turn it hexadecimal too.
  s << bytes.size() << " bytes, hash " << std::hex << std::hash<std::string>()(bytes);
  return s.str();
}

}  // namespace

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // This form of std::mismatch checks only the first range's end, so that range is cut to the
  // shorter size.
  const auto diff = std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                                  expected.begin());
  const std::size_t at = static_cast<std::size_t>(diff.first - actual.begin());
  auto failure = ::testing::AssertionFailure();
  failure << "the bytes differ: " << Describe(actual) << " against " << Describe(expected) << " expected; ";
  // "abc" against "abcd" gives 3, past the shorter string's end, so no byte pair is read.
  if (at < actual.size() && at < expected.size())
    failure << "first at offset " << at << " (0x" << std::hex << std::setw(2) << std::setfill('0')
            << (static_cast<unsigned>(actual[at]) & 0xff) << " against 0x" << std::setw(2)
            << (static_cast<unsigned>(expected[at]) & 0xff) << ")";
  else
    failure << "one is the other's first " << at << " bytes";
  return failure;
}

}  // namespace testing_support

#include "catalogue/code_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace listgen {
namespace {

TEST(CodeIndex, KeysSpreadOverTheWholeOfTheLargestTable) {
  // A listing whose lines end in thousands of distinct codes fills the table
  // of unmatched endings; keys whose first buckets crowd into part of it
  // would probe through long runs at every such line.
  std::set<std::size_t> first_buckets;
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) {
      for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string ending{a, b, c};
        first_buckets.insert(
            CodeIndex::BucketOf(CodeIndex::KeyOf(ending), CodeIndex::kMostBuckets));
      }
    }
  }
  // 17,576 keys over 8,192 buckets leave about one in nine unused by chance.
  EXPECT_GT(first_buckets.size(), CodeIndex::kMostBuckets * 3 / 4);
}

}  // namespace
}  // namespace listgen

/*
 * Checks the host list and byte array through their public calls: counts, absent items, bounds and
 * sharing through handles.
 */
#include "corvane/host/list.h"

#include <gtest/gtest.h>

#include "corvane/host/string.h"

namespace corvane {
namespace {

TEST(HostList, CountItemClearAdd) {
  ListRef<String> list = make_list<String>({u"a", String()});
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0), String(u"a"));
  EXPECT_TRUE(list->item(1).is_absent());
  list->add(u"c");
  EXPECT_EQ(list->item(2), String(u"c"));
  list->clear();
  EXPECT_EQ(list->count(), 0);
}

TEST(HostList, IndexOutOfRangeThrows) {
  List<int> list{1, 2};
  // With two items, 2 is the first index past the end; -1 is caught by its own test before the
  // index becomes unsigned.
  EXPECT_THROW(list.item(2), std::out_of_range);
  EXPECT_THROW(list.item(-1), std::out_of_range);
}

TEST(HostList, HandlesShareTheList) {
  ListRef<int> a = make_list<int>();
  ListRef<int> b = a;
  b->add(7);
  EXPECT_EQ(a->count(), 1);
}

TEST(HostByteArray, IndexOutOfRangeThrows) {
  ByteArray bytes(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(bytes.length(), 3u);
  EXPECT_EQ(bytes.at(2), 3);
  EXPECT_THROW(bytes.at(3), std::out_of_range);
  // The non-const overload returns a reference, so the assignment changes the stored byte.
  bytes.at(0) = 9;
  EXPECT_EQ(bytes.at(0), 9);
}

}  // namespace
}  // namespace corvane

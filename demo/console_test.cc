// The console's thread labels: numbered in the order threads first print, never reused.
#include "demo/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

namespace corvane::demo {
namespace {

TEST(DemoConsole, EachThreadKeepsANumberOfItsOwnInTheOrderItFirstPrinted) {
  std::ostringstream out;
  Console console(out);
  console.print("first");
  auto print_twice = [&](const char* text) {
    console.print(text);
    console.print(text);
  };
  // One after the other: the second usually gets the first's id from the system.
  std::thread(print_twice, "a").join();
  std::thread(print_twice, "b").join();
  console.print("last\nof two lines");
  EXPECT_EQ(out.str(),
            "[host thread 1] first\n"
            "[vendor thread 2] a\n[vendor thread 2] a\n"
            "[vendor thread 3] b\n[vendor thread 3] b\n"
            "[host thread 1] last\n[host thread 1] of two lines\n");
}

TEST(DemoConsole, NumbersBelongToTheirConsole) {
  std::ostringstream first_out, second_out;
  Console first(first_out);
  first.print("x");
  std::thread([&] { first.print("y"); }).join();
  Console second(second_out);
  std::thread([&] { second.print("z"); }).join();
  second.print("w");
  EXPECT_EQ(second_out.str(), "[vendor thread 1] z\n[host thread 2] w\n");
}

}  // namespace
}  // namespace corvane::demo

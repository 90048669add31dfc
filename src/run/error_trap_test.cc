/*
 * Raises failures inside ErrorTrap, WithLastResort or both nested, and checks the exit status and
 * the cells left on the console. It also holds the error table to its order and its messages, and
 * failures to a location that belongs to the place that raised them.
 */
#include "run/error_trap.h"

#include <gtest/gtest.h>

#include <new>
#include <system_error>

#include "foundation/error_table.h"
#include "foundation/failure.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::TrimmedRow;

std::string Row(const Console& console, int row) { return TrimmedRow(console, row); }

TEST(ErrorTrap, ReportLayoutForNumbersInTheTable) {
  struct Case {
    int number;
    const char* line;
  };
  const Case cases[] = {
      {53, " ERROR 53, FILE NOT ACCESSABLE "},    {6, " ERROR 6, OVERFLOW "},
      {9, " ERROR 9, SEGMENT OR STACK EXPIRED "}, {5, " ERROR 5, ILLEGAL FUNCTION CALL "},
      {68, " ERROR 68, DEVICE UNNAVAILABLE "},    {75, " ERROR 75, BAD PATH/FILE "},
  };
  for (const Case& c : cases) {
    Console console;
    // Odd colours and old text beforehand, so the checks below show that the report resets the one
    // and clears the other.
    console.SetColour(13, 3);
    console.Print("earlier output");
    // The return type is spelled out because the body only raises and would otherwise be taken as
    // returning nothing.
    int status = ErrorTrap(console, [&]() -> int { Raise(c.number); });
    EXPECT_EQ(status, c.number);
    std::string line = c.line;
    // Compared on the full row text, since the line's closing blank is part of the layout and a
    // trimmed row would lose it.
    EXPECT_EQ(console.RowText(1).substr(0, line.size()), line);
    EXPECT_EQ(console.At(1, 1), (Cell{' ', 15, 4}));
    // The closing blank is still white on red, and the cell after it is back to grey on black.
    EXPECT_EQ(console.At(1, static_cast<int>(line.size())), (Cell{' ', 15, 4}));
    EXPECT_EQ(console.At(1, static_cast<int>(line.size()) + 1), (Cell{' ', 7, 0}));
    EXPECT_EQ(Row(console, 2),
              std::string(18, ' ') + " Please double check your settings and rerun...");
    EXPECT_EQ(console.At(2, 19), (Cell{' ', 7, 0}));
    EXPECT_EQ(console.row(), 3);
    EXPECT_EQ(console.column(), 1);
    EXPECT_EQ(Row(console, 3), "") << "the earlier output is gone";
  }
}

TEST(ErrorTrap, NumbersOutsideTheTableShowTheLocation) {
  Console console;
  std::uint32_t location = 0;
  ErrorTrap(console, [&]() -> int {
    try {
      Raise(201);
    } catch (const Failure& failure) {
      // Notes the location on the way and passes the same failure on, so the trap reports exactly
      // this number.
      location = failure.location();
      throw;
    }
  });
  // Two spaces follow the comma: one from the error line, one that begins the location message.
  EXPECT_EQ(Row(console, 1), " ERROR 201,  AT PGM-CTR " + std::to_string(location));
  EXPECT_NE(location, 0u);
  EXPECT_EQ(ErrorMessageFor(15, 42), " AT PGM-CTR 42");
  EXPECT_EQ(ErrorMessageFor(51, 7), " AT PGM-CTR 7");
}

TEST(ErrorTrap, EveryNumberOfTheTableGivesItsMessageOrItsLocation) {
  // Starting at 0 also requires the first number of the table to be positive.
  int previous = 0;
  for (const ErrorEntry& entry : kErrorTable) {
    EXPECT_LT(previous, entry.number) << "the table is in ascending order, without repeats";
    previous = entry.number;
    // Compares addresses: the lookup has to return the table's own entry.
    EXPECT_EQ(FindError(entry.number), &entry);
    std::string expected =
        entry.message.empty() ? std::string(" AT PGM-CTR 1") : std::string(entry.message);
    EXPECT_EQ(ErrorMessageFor(entry.number, 1), expected) << entry.name;
    EXPECT_FALSE(entry.meaning.empty()) << entry.name;
  }
  EXPECT_EQ(FindError(201), nullptr);
  EXPECT_EQ(FindError(0), nullptr);
}

TEST(ErrorTrap, OutOfMemoryIsError7AndAnyOtherExceptionError51) {
  Console console;
  EXPECT_EQ(ErrorTrap(console, []() -> int { throw std::bad_alloc(); }), 7);
  EXPECT_EQ(Row(console, 1), " ERROR 7, OUT OF MEMORY");
  // The same console serves again; the second report clears the first, so row 1 belongs to error
  // 51.
  EXPECT_EQ(ErrorTrap(console, []() -> int { throw std::system_error(); }), 51);
  // Only the start is compared, because the location that follows depends on where the failure was
  // made.
  EXPECT_EQ(Row(console, 1).rfind(" ERROR 51,  AT PGM-CTR ", 0), 0u) << Row(console, 1);
}

TEST(LastResort, FailureOutsideTheTrapGivesTheLastResortLine) {
  Console console;
  // Leaves the cursor behind text on row 1, so the last-resort line has to move to row 2.
  console.Print("x");
  int status = WithLastResort(console, []() -> int { throw Failure(7, 1234); });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(Row(console, 2), "Error 7 at pgm-ctr: 1234");
  // The line has 24 characters, which leaves the cursor in column 25 of the same row.
  EXPECT_EQ(console.column(), 25) << "no line end follows";
}

TEST(LastResort, LocationZeroIsLeftOut) {
  Console console;
  // Even on an untouched screen the line end comes first, hence row 2.
  WithLastResort(console, []() -> int { throw Failure(250, 0); });
  EXPECT_EQ(Row(console, 2), "Error 250");
}

TEST(LastResort, FatalNumbersAndFailuresWhileReportingBypassTheTrap) {
  Console console;
  // 241 is the lowest number the trap lets through, so the outer function has to take it.
  int status = WithLastResort(
      console, [&] { return ErrorTrap(console, []() -> int { throw Failure(241, 99); }); });
  EXPECT_EQ(status, 241);
  EXPECT_EQ(Row(console, 2), "Error 241 at pgm-ctr: 99");
}

/// A display whose beep fails, as a report that fails half-way would.
class FailingBeepDisplay : public Display {
 public:
  void Cleared(const Console&) override { ++clears; }
  void Written(const Console&, int, int, int) override {}
  void Scrolled(const Console&) override {}
  void LineEnded(const Console&) override {}
  void Placed(const Console&, int, int) override {}
  void Beeped() override { Raise(57); }
  void Finished(const Console&) override {}
  int clears = 0;
};

// The beep comes after both lines of the report, with the cursor on row 3. The last resort then
// ends that row and writes on row 4, below the report of error 53. A single clear shows that the
// trap did not start over with error 57.
TEST(LastResort, AFailureWhileReportingIsNotReportedAgain) {
  FailingBeepDisplay display;
  Console console(25, &display);
  int status = WithLastResort(
      console, [&] { return ErrorTrap(console, []() -> int { throw Failure(53, 1); }); });
  EXPECT_EQ(status, 57);
  EXPECT_EQ(display.clears, 1);
  EXPECT_EQ(Row(console, 1), " ERROR 53, FILE NOT ACCESSABLE");
  EXPECT_EQ(Row(console, 4).substr(0, 8), "Error 57");
}

TEST(Failure, LocationsAreStablePerRaisePoint) {
  auto raise_here = [] {
    try {
      Raise(5);
    } catch (const Failure& failure) {
      return failure.location();
    }
    return 0u;
  };
  // Both calls reach the same Raise and must agree; the Raise further down is another place and
  // must differ.
  EXPECT_EQ(raise_here(), raise_here());
  std::uint32_t other = 0;
  try {
    Raise(5);
  } catch (const Failure& failure) {
    other = failure.location();
  }
  EXPECT_NE(raise_here(), other);
}

}  // namespace
}  // namespace listgen

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/terminal.h"

namespace listgen {
namespace {

/// A program started without a standard handle (a scheduled task, a service)
/// gets none: the run puts the null device in its place, so that no file it
/// opens takes its value and what it writes there is dropped.
TEST(Win32StandardStreams, AMissingHandleIsReplacedByTheNullDevice) {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SCOPED_TRACE(which);
    const HANDLE saved = GetStdHandle(which);
    SetStdHandle(which, nullptr);
    ProtectStandardStreams();
    const HANDLE replaced = GetStdHandle(which);
    SetStdHandle(which, saved);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(replaced), static_cast<DWORD>(FILE_TYPE_CHAR));
    if (which != STD_INPUT_HANDLE) {
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(replaced, "dropped", 7, &written, nullptr));
    }
    CloseHandle(replaced);
  }
}

}  // namespace
}  // namespace listgen

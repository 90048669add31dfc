#include <io.h>
#include <windows.h>

#include "platform/interruption.h"
#include "platform/win32_host.h"

namespace listgen {
namespace {

/// What a console event needs, prepared before it can come.
struct Prepared {
  HANDLE console = INVALID_HANDLE_VALUE;
  WORD attributes = 0;
};
Prepared prepared;

/// Ctrl+C, Ctrl+Break or a closed console window: the console gets its own
/// colours back, and Windows then ends the run as it ends any program. A
/// temporary bulletin left behind is removed by a later run.
BOOL WINAPI OnConsoleEvent(DWORD) {
  if (prepared.console != INVALID_HANDLE_VALUE) {
    SetConsoleTextAttribute(prepared.console, prepared.attributes);
  }
  return FALSE;
}

}  // namespace

/// Windows has no termination signals: `restore`, the VT text of a POSIX
/// terminal, has nothing to do here; the console's colours are what is put back.
void ArmInterruption(int terminal, std::string_view) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(terminal));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info)) {
    prepared.console = handle;
    prepared.attributes = info.wAttributes;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WriteAllToHandle(void* handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void WriteUnbuffered(int fd, std::string_view bytes) {
  WriteAllToHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), bytes);
}

}  // namespace listgen

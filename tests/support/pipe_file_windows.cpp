// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <string>

#include "pipe_file.h"

namespace quarnel::testing {

PipeFile::PipeFile(const std::filesystem::path& /*folder*/) {
  // The counter tells apart pipes made in one process and the process id tells apart processes, so
  // each constructor call asks for a new pipe name.
  static int counter = 0;
  const std::wstring name = L"\\\\.\\pipe\\quarnel-test-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++) + L".png";
  HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                   4096, 0, nullptr);
  // On failure neither handle_ nor path_ is set.
  if (pipe == INVALID_HANDLE_VALUE) return;
  handle_ = pipe;
  path_ = name;
}

PipeFile::~PipeFile() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace quarnel::testing

#pragma once

#include <windows.h>

#include <string>

#include "win/handles_win.h"

namespace relay {

// Starts a program by its full path, hidden and without a console window
// (also where another terminal is the default), in `folder` when one is
// given. Not through the shell: that would ask about a downloaded file, and
// wait on the answer. Returns no process and sets `error` when it could not.
// With a job, the program is in it before it runs, and so is every process
// it starts. With an output (an inheritable handle), the program's standard
// output and error go there, and it inherits that handle alone.
win::KernelHandle startHidden(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
                              DWORD& error, HANDLE job = nullptr, HANDLE output = nullptr);

}  // namespace relay

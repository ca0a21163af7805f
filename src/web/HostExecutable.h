// The path of the host's executable, as the module reads it for the client
// version and the local guide pages.
#pragma once

#include <string>

// The full path from GetModuleFileNameW; empty when it cannot be read whole
// (a cut path would name another file).
std::wstring HostExecutablePath();

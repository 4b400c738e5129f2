// The system's text for an error number.
#pragma once

#include <string>

// The text of an errno value ("No such file or directory"), without trailing line feeds;
// empty for a number the system has no text for. Safe from any thread.
std::wstring GetSystemErrorText(int code);

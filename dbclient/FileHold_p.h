// fbc_internals::IsHeldExclusively, whether another open of a file holds it under an exclusive flock.
#pragma once

#include <string>

namespace fbc_internals {

// True when another open of the file, in this process or another, holds an exclusive flock on it: the embedded
// engine in its Super mode holds one on every database file it has open, and only flock locks, so opening and
// closing the file here disturbs none of the engine's. False when nobody holds it or the holds are shared; then
// `systemError` receives errno when the file cannot be opened or probed (0 otherwise). Throws nothing.
bool IsHeldExclusively(const std::string& path, int& systemError);

}  // namespace fbc_internals

// PortAccessAdvice: what a user whose serial port refused to open can do about it.
#pragma once

#include <string>

// The facts about a port's device and this process that decide the advice.
struct PortAccessFacts {
    std::wstring user;                  // the user this process runs as
    std::wstring owner;                 // the device's owner
    std::wstring group;                 // the device's group ("dialout" for the machine's serial ports)
    unsigned mode = 0;                  // the device's permission bits
    bool groupMayOpen = false;          // members of the group may read and write it
    bool inGroupNow = false;            // this process holds the group
    bool inGroupAtNextLogin = false;    // the user database lists the user in the group

    // Reads the facts of the device at `devicePath`; false when it cannot be examined.
    static bool Read(const std::wstring& devicePath, PortAccessFacts& facts);
};

// For a port whose open was refused (EACCES, EPERM): membership of the group that may open it and logging in
// again, or, when the group is no way in, who may open it.
std::wstring PortAccessAdvice(const PortAccessFacts& facts);

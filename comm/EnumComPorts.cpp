// The list of the machine's serial ports: sysfs plus the extra paths of "settings.ini".
#include "comm/EnumComPorts.h"

#include "comm/CSerialPort.h"
#include "foundation/CIniFile.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// A ttyS entry exists for every possible 8250 port; only those with a UART type other than 0 are real.
bool HasUart(const std::filesystem::path& entry)
{
    // A missing "type" file or one that does not hold a number gives false.
    std::ifstream typeFile(entry / "type");
    int type = 0;
    return typeFile >> type && type != 0;
}

std::vector<std::wstring> SysfsPorts()
{
    std::vector<std::wstring> ports;
    std::error_code error;
    // An error while reading the directory ends the loop without a report, so the list may be
    // partial or empty.
    for (std::filesystem::directory_iterator it("/sys/class/tty", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool serial = name.starts_with("ttyUSB") || name.starts_with("ttyACM") ||
                            (name.starts_with("ttyS") && HasUart(it->path()));
        if (serial)
            ports.push_back(L"/dev/" + Utf8ToWide(name));
    }
    // Plain string order, so "/dev/ttyS10" comes before "/dev/ttyS2".
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::vector<std::wstring> ExtraPorts()
{
    const std::string settings = CharacterSetConvertTool::ToMultiByte(ResolveProgramPath(L"settings.ini"));
    CIniFile ini;
    const IniRecords records = ini.GetRecord("extra", "Ports", settings);
    std::vector<std::wstring> ports;
    // Only the first record is used, and only when its commentMark is ' '.
    if (records.empty() || records.front().commentMark != ' ')
        return ports;
    const std::wstring list = CharacterSetConvertTool::ToWide(records.front().value);
    std::size_t start = 0;
    // `<=` also takes the piece after the last ';'. "A; B;" gives "A", " B" and "", and a blank
    // piece is skipped.
    while (start <= list.size()) {
        // With no further ';', find returns npos, and the min turns that into the end of the list.
        const std::size_t end = std::min(list.find(L';', start), list.size());
        std::wstring name = list.substr(start, end - start);
        const std::size_t first = name.find_first_not_of(L" \t");
        const std::size_t last = name.find_last_not_of(L" \t");
        if (first != std::wstring::npos)
            ports.push_back(CSerialPort::DevicePathOfName(name.substr(first, last - first + 1)));
        // After the last piece, `end` is the list size, so `start` passes it and the loop ends.
        start = end + 1;
    }
    return ports;
}

}  // namespace

void EnumComPorts(std::vector<std::wstring>& ports)
{
    ports.clear();
    // Keeps the first occurrence in place, so a sysfs port named again in the settings is not
    // listed twice.
    const auto add = [&ports](const std::wstring& path) {
        if (std::find(ports.begin(), ports.end(), path) == ports.end())
            ports.push_back(path);
    };
    for (const std::wstring& path : SysfsPorts()) {
        // System ports must pass IsSerialDeviceCandidate; extra paths are added without that
        // check.
        if (CSerialPort::IsSerialDeviceCandidate(path))
            add(path);
    }
    for (const std::wstring& path : ExtraPorts())
        add(path);
}

#include "comm/EnumComPorts.h"
#include "comm/CSerialPort.h"
#include "foundation/ModulePath.h"
#include "testing/pty/CFileAccessAsOwner.h"
#include "testing/pty/CPseudoTerminalPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A program folder of its own holding "settings.ini" with the given text.
class ProgramFolder
{
public:
    explicit ProgramFolder(const std::string& settings)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-ports-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        WriteSettings(settings);
        SetProgramFolder(m_folder.wstring() + L"/");
    }
    void WriteSettings(const std::string& settings) { std::ofstream(m_folder / "settings.ini") << settings; }
    ~ProgramFolder()
    {
        SetProgramFolder(L"");
        std::filesystem::remove_all(m_folder);
    }
    const std::filesystem::path& Path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Reproduces a search that passed over an extra port of the settings in silence when nothing was there (a mistyped
// name, an adapter not plugged in): every extra path is listed once, in its order after the system's ports, for the
// search to name what it finds there.
TEST(EnumComPorts, ListsEveryExtraPathOnceAfterTheSystemsPorts)
{
    CPseudoTerminalPair first;
    CPseudoTerminalPair second;
    ProgramFolder folder("");
    const std::filesystem::path link = folder.Path() / "LINK";
    std::filesystem::create_symlink(second.SlavePath(), link);
    const std::filesystem::path plainFile = folder.Path() / "settings.ini";
    // Blanks around entries, missing devices, an empty entry, a plain file and a repeated entry.
    folder.WriteSettings("[Ports]\r\nextra=" + first.SlavePath() + " ; /tmp/kelvaro-no-such-port;kelvaro-no-such-port;;" +
                         plainFile.string() + ";" + link.string() + ";" + second.SlavePath() + ";" + first.SlavePath() +
                         "\r\n");

    std::vector<std::wstring> ports = {L"stale entry"};
    EnumComPorts(ports);

    EXPECT_FALSE(Contains(ports, L"stale entry"));
    const std::vector<std::wstring> extras = {first.SlavePathWide(), L"/tmp/kelvaro-no-such-port",
                                              L"/dev/kelvaro-no-such-port", plainFile.wstring(), link.wstring(),
                                              second.SlavePathWide()};
    ASSERT_GE(ports.size(), extras.size());
    EXPECT_EQ(extras, std::vector<std::wstring>(ports.end() - static_cast<std::ptrdiff_t>(extras.size()), ports.end()));
    // The machine's own ports are those that can be a serial device.
    for (auto port = ports.begin(); port != ports.end() - static_cast<std::ptrdiff_t>(extras.size()); ++port) {
        SCOPED_TRACE(std::string(port->begin(), port->end()));
        EXPECT_TRUE(CSerialPort::IsSerialDeviceCandidate(*port));
    }
}

TEST(EnumComPorts, CommentedOutOrMissingExtrasAddNothing)
{
    CPseudoTerminalPair pair;
    for (const std::string& settings : {";[Ports]\n;extra=" + pair.SlavePath() + "\n",
                                       "[Ports]\n;extra=" + pair.SlavePath() + "\n",
                                       "[Other]\nextra=" + pair.SlavePath() + "\n", std::string()}) {
        SCOPED_TRACE(settings);
        ProgramFolder folder(settings);
        std::vector<std::wstring> ports;
        EnumComPorts(ports);
        EXPECT_FALSE(Contains(ports, pair.SlavePathWide()));
    }
}

// Reproduces a search that passed over the ports an ordinary user may not open, so nothing ever said why no logger
// came: such a port is listed, for the search to name it with its reason.
TEST(EnumComPorts, ListsAPortThisUserMayNotOpen)
{
    CPseudoTerminalPair open;
    CPseudoTerminalPair closed;
    std::filesystem::permissions(closed.SlavePath(), std::filesystem::perms::none);
    ProgramFolder folder("[Ports]\r\nextra=" + closed.SlavePath() + ";" + open.SlavePath() + "\r\n");

    std::vector<std::wstring> ports;
    {
        const CFileAccessAsOwner asOwner;
        EnumComPorts(ports);
    }
    EXPECT_TRUE(Contains(ports, closed.SlavePathWide()));
    EXPECT_TRUE(Contains(ports, open.SlavePathWide()));
}

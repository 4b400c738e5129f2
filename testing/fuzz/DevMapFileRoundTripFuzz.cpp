// Random device maps written as map files: whatever the writer accepts reads back as the same map, through
// the full reader and the quick head reader alike.
#include "comm/CDevMap.h"
#include "comm/CDevMapIniFile.h"
#include "foundation/CharacterSetConvertTool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>

namespace {

// The scratch file of the run goes when the process ends.
class RemovedAtExit
{
public:
    explicit RemovedAtExit(std::string path) : m_path(std::move(path)) {}
    ~RemovedAtExit() { std::remove(m_path.c_str()); }

private:
    std::string m_path;
};

// Reads the input as a stream of small fields; past its end every field is empty or 0.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Past the end the position stops moving and 0 comes back, so a short input still builds a
    // whole map.
    std::uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }

    // The bytes are read high first: the bytes 0x12 0x34 through Number(2) give 0x1234, and bytes
    // past the end shift in zeros.
    std::uint32_t Number(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | Byte();
        return value;
    }

    // Up to 7 characters, mostly letters, sometimes the bytes that the file layout gives a meaning.
    std::string Text()
    {
        // There are 11 characters here without the terminator, which is what `sizeof kSpecial - 1`
        // counts.
        static const char kSpecial[] = " \t\r\n[]=;#\xD0\xFF";
        std::string text;
        const int length = Byte() & 7;
        for (int i = 0; i < length; ++i) {
            const std::uint8_t c = Byte();
            // A byte with the high bit set picks a special character: 0x80 gives 128 % 11 = 7,
            // which is ';'. Any other byte gives a letter: 0x41 gives 65 % 26 = 13, which is 'N'.
            text += (c & 0x80) != 0 ? kSpecial[c % (sizeof kSpecial - 1)] : static_cast<char>('A' + c % 26);
        }
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// The fields of a variable that must survive the file, compared all at once by the defaulted ==.
struct Fields {
    std::string name, comment;
    std::uint32_t address;
    std::uint16_t index, attribute;
    std::uint8_t type, count;
    bool operator==(const Fields&) const = default;
};

Fields Of(const CDevVar& var)
{
    return {var.GetName(), var.GetComment(), var.GetAddress(), var.GetIndex(), var.GetAttribute(), var.GetType(),
            var.GetCount()};
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The file name holds the process id so that fuzzing processes running side by side each write
    // a file of their own. It is static, so it is built once for the run.
    static const std::string narrowPath = "/dev/shm/kelvaro-devmap-fuzz-" + std::to_string(getpid()) + ".dm2";
    static const std::wstring path(narrowPath.begin(), narrowPath.end());
    // The object is static, so its destructor removes the file when the process exits.
    static const RemovedAtExit removed(narrowPath);
    Input input(data, size);
    CDevMap written(input.Text(), input.Text());
    // This gives from 0 to 7 variables.
    const int variables = input.Byte() & 7;
    for (int i = 0; i < variables; ++i) {
        const std::string name = input.Text();
        const std::uint8_t type = input.Byte() % 12;
        const std::uint8_t count = input.Byte();
        const std::uint8_t placeKind = input.Byte();
        // Bit 0 of placeKind takes a 4-byte address from the input; otherwise bit 1 gives address
        // 0, and with neither bit the variable has kNoAddress.
        const std::uint32_t address = (placeKind & 1) != 0 ? input.Number(4) : ((placeKind & 2) != 0 ? 0 : CDevVar::kNoAddress);
        auto var = std::make_unique<CDevVar>(name, type, count, address, static_cast<std::uint16_t>(input.Number(2)));
        var->SetIndex((placeKind & 4) != 0 ? static_cast<std::uint16_t>(input.Number(2)) : CDevVar::kNoIndex);
        var->SetComment(input.Text());
        written.AddVar(std::move(var));
    }
    // Maps the writer refuses are not checked.
    if (!written.SaveToFile(path, 2))
        return 0;

    CDevMap read("", "");
    if (!read.LoadDm2(path) || read.GetName() != written.GetName() || read.GetVersion() != written.GetVersion())
        std::abort();
    CDevMap::Position left = written.GetFirstVarPosition();
    CDevMap::Position right = read.GetFirstVarPosition();
    // Both lists are walked in step until both end, so when one list is shorter its GetNextVar
    // gives nullptr and the run aborts.
    while (left != CDevMap::kEndPosition || right != CDevMap::kEndPosition) {
        const CDevVar* a = written.GetNextVar(left);
        const CDevVar* b = read.GetNextVar(right);
        if (a == nullptr || b == nullptr || !(Of(*a) == Of(*b)))
            std::abort();
    }
    // The head reader must agree with the full reader on the map's name and version.
    CDevMapIniFile head(path);
    if (!head.ReadDeviceId() || head.GetName() != written.GetName() || head.GetVersion() != written.GetVersion())
        std::abort();
    return 0;
}

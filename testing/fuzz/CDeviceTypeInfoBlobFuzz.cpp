// Random blobs read as a stored device-type information; what reads must write back to the same bytes.
#include "devices/CDeviceTypeInfoBlob.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDeviceTypeInfo info;
    std::wstring error;
    if (!CDeviceTypeInfoBlob::Read(std::span(data, size), info, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // Only a schema-3 blob is written back as it was read.
    if (size >= 4 && data[2] == 3 && data[3] == 0) {
        const std::vector<std::uint8_t> written = CDeviceTypeInfoBlob::Write(info);
        if (written.size() != size || std::memcmp(written.data(), data, size) != 0)
            std::abort();
    }
    return 0;
}

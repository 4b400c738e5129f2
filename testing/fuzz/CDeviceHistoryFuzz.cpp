// Random event-log images in each format, decoded by CDeviceHistory.
#include "devices/CDeviceHistory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr std::uint8_t kVersions[] = {0x00, 0x10, 0x20, 0xF0};
    static CDeviceHistory history;
    history.Clear();
    history.SetVersion(kVersions[data[0] & 3]);
    const std::uint8_t* image = data + 1;
    const std::size_t imageSize = size - 1;
    history.SetMarker(0x100, static_cast<std::uint32_t>(imageSize));
    history.GetImage().Write(image, imageSize);
    history.Parse();

    // A ring record's changed bit lies inside a state of at most 4 bytes, or just past it when nothing changed.
    if (history.GetFormat() != 15) {
        for (const DeviceEventRecord& record : history.GetRecords()) {
            if (record.m_bitIndex > 8 * CDeviceHistory::kMaxStateBytes)
                std::abort();
        }
    }
    if (history.GetRecords().size() > imageSize)
        std::abort();
    return 0;
}

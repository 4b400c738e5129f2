// Random event-log images in each format, decoded by CDeviceHistory.
#include "devices/CDeviceHistory.h"

#include <algorithm>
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
    const bool parsed = history.Parse();

    if (history.GetFormat() == 15) {
        if (history.GetRecords().size() > imageSize / CDeviceHistory::kFixedRecordSize)
            std::abort();
        return 0;
    }
    // A ring record's changed bit lies inside the state, or names the bit just past it (in 8 bits) when nothing
    // changed; a ring holds at most 65535 events, however small its image.
    const std::size_t stateBytes = imageSize >= CDeviceHistory::kHeaderSize && image[4] >= 4 ? image[4] - 4u : 0;
    for (const DeviceEventRecord& record : history.GetRecords()) {
        if (record.m_bitIndex >= 8 * stateBytes && record.m_bitIndex != static_cast<std::uint8_t>(8 * stateBytes))
            std::abort();
    }
    if (history.GetRecords().size() > 65535)
        std::abort();
    // Every bit the header describes has its description, past the image too, up to the last bit index.
    if (parsed && history.GetDescriptions().size()
                      != std::min<std::size_t>(history.GetDescriptionCount(), CDeviceHistory::kMaxDescriptions))
        std::abort();
    return 0;
}

// String-table ids of the settings image's and profile files' error texts.
#pragma once

#include <cstdint>

namespace profile_strings {

// Header and size checks of a settings image; the ids run consecutively, so a new text takes the
// next number after the last one here.
inline constexpr std::uint32_t IDS_HEADER_VERSION_UNSUPPORTED = 41950;
inline constexpr std::uint32_t IDS_HEADER_SHORT = 41951;
inline constexpr std::uint32_t IDS_IMAGE_SIZE_BELOW_HEADER = 41952;
// Checks on the order of stored values and on the channel count against the channel blocks.
inline constexpr std::uint32_t IDS_PERIODS_REVERSED = 41953;
inline constexpr std::uint32_t IDS_CHANNEL_COUNT_ABOVE_BLOCKS = 41954;
inline constexpr std::uint32_t IDS_TEMPERATURES_REVERSED = 41955;
// Body checks: unsupported body version, no channel blocks or no channels in use, and descriptors,
// blocks or the common part lying outside the image.
inline constexpr std::uint32_t IDS_BODY_VERSION_UNSUPPORTED = 41956;
inline constexpr std::uint32_t IDS_NO_CHANNEL_BLOCKS = 41957;
inline constexpr std::uint32_t IDS_NO_CHANNELS_IN_USE = 41958;
inline constexpr std::uint32_t IDS_DESCRIPTOR_OUTSIDE = 41959;
inline constexpr std::uint32_t IDS_PROCESSING_BLOCK_OUTSIDE = 41960;
inline constexpr std::uint32_t IDS_SENSOR_BLOCK_OUTSIDE = 41961;
inline constexpr std::uint32_t IDS_COMMON_PART_OUTSIDE = 41962;
inline constexpr std::uint32_t IDS_CHANNEL_LIST_SHORT = 41963;
inline constexpr std::uint32_t IDS_CERTIFICATE_NUMBER_UNCONVERTIBLE = 41964;
inline constexpr std::uint32_t IDS_IMAGE_SIZE_TOO_LARGE = 41965;
inline constexpr std::uint32_t IDS_HEADER_BODY_DISAGREE = 41966;
// Profile-file texts: a file that cannot be opened, is empty, too large or of the wrong size, is
// refused, or fails to write, pack or read.
inline constexpr std::uint32_t IDS_FILE_OPEN_FAILED = 41967;
inline constexpr std::uint32_t IDS_FILE_EMPTY = 41968;
inline constexpr std::uint32_t IDS_FILE_TOO_LARGE = 41969;
inline constexpr std::uint32_t IDS_FILE_SIZE_MISMATCH = 41970;
inline constexpr std::uint32_t IDS_FILE_REFUSED = 41971;
inline constexpr std::uint32_t IDS_FILE_WRITE_FAILED = 41972;
inline constexpr std::uint32_t IDS_FILE_PACK_FAILED = 41973;
inline constexpr std::uint32_t IDS_FILE_READ_FAILED = 41974;

}

// The program's copy of a logger's settings image, decoded into header and body, and its profile files.
#include "devices/CDeviceProfile.h"

#include "database/CDiskFile.h"
#include "devices/DeviceProfileStrings_p.h"
#include "foundation/ModulePath.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace profile_strings;

namespace {

// Offset within the header where the certification data starts; GetCertificationAddress adds it to
// BaseAddress.
constexpr std::uint32_t kCertificationOffset = 56;
// Profile files are read and written in pieces of this size.
constexpr std::size_t kFileChunkBytes = 1024;

// Each *_FIRST id names value 0, and the ids of later values follow it one by one.
constexpr std::uint32_t IDS_ARCHIVE_MODE_FIRST = 40720;
constexpr std::uint32_t IDS_START_TYPE_FIRST = 40730;
constexpr std::uint32_t IDS_ON_OFF_FIRST = 40740;
constexpr std::uint32_t IDS_BUTTON_ACTION_FIRST = 40750;
constexpr std::uint32_t IDS_LOGGER_STATE_FIRST = 40760;
constexpr std::uint32_t IDS_LOGGER_STATE_UNDEFINED = 40766;
// The calibration text has its own id, right after the undefined text.
constexpr std::uint32_t IDS_LOGGER_STATE_CALIBRATION = 40767;
constexpr std::uint32_t IDS_NO_CERTIFICATION = 40770;
constexpr std::uint32_t IDS_CERTIFICATION = 40771;
constexpr std::uint32_t IDS_LANGUAGE_UNDEFINED = 40940;
constexpr std::uint32_t IDS_LANGUAGE_FIRST = 40941;
constexpr std::uint32_t IDS_REPORT_FORMAT_UNDEFINED = 41900;
constexpr std::uint32_t IDS_REPORT_FORMAT_FIRST = 41901;
constexpr std::uint32_t IDS_REPORT_RANGE_UNDEFINED = 41905;
constexpr std::uint32_t IDS_REPORT_RANGE_FIRST = 41906;

// The name of `value` when it is below `namedCount`, else the "not defined" text that follows the names.
std::wstring NameFromRange(std::uint32_t firstId, std::uint32_t value, std::uint32_t namedCount)
{
    // The undefined text is the id just after the last name. Archive mode 1 gives 40721, and modes
    // 2 and above all give 40722.
    return LoadResourceString(firstId + std::min(value, namedCount));
}

// The name of `value` when it is below `namedCount`, else the text `undefinedId`.
std::wstring NameOrUndefined(std::uint32_t firstId, std::uint32_t undefinedId, std::int64_t value,
                             std::int64_t namedCount)
{
    // The value is signed so that the −1 from GetSupportedLanguageName falls on the undefined
    // text.
    if (value < 0 || value >= namedCount)
        return LoadResourceString(undefinedId);
    return LoadResourceString(firstId + static_cast<std::uint32_t>(value));
}

std::vector<std::uint8_t> ReadAll(CFile& file)
{
    // The file position is saved and restored, so callers can read the whole file without losing
    // their place.
    const std::uint64_t back = file.GetPosition();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    const std::int64_t got = file.Read(bytes.data(), bytes.size());
    // A short read keeps the bytes that were read; a failed (negative) read gives an empty vector.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    file.Seek(back);
    return bytes;
}

// Owns a descriptor opened for writing.
class CWriteDescriptor
{
public:
    explicit CWriteDescriptor(int fd) : m_fd(fd) {}
    ~CWriteDescriptor()
    {
        // A descriptor already given up by Close holds −1 and is not closed again.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CWriteDescriptor(const CWriteDescriptor&) = delete;
    CWriteDescriptor& operator=(const CWriteDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now; the errno of a failed close, else 0.
    int Close()
    {
        const int fd = m_fd;
        // Cleared before closing, so the destructor never closes it again, even when close fails.
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Writes `pieces` one after the other to a new file at `path` and forces it to disk. Removes the file and
// answers the errno on any failure, 0 on success.
int WriteNewFile(const std::filesystem::path& path, std::initializer_list<std::span<const std::uint8_t>> pieces)
{
    // O_EXCL makes the open fail if the path already exists, so an existing file is never written
    // over. The mode is still reduced by the umask.
    CWriteDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        return errno;
    int failure = 0;
    for (const auto piece : pieces) {
        // Partial writes continue from where they stopped. EINTR is retried, and a write of 0
        // counts as EIO so the loop cannot spin.
        for (std::size_t done = 0; failure == 0 && done < piece.size();) {
            const std::size_t count = std::min(kFileChunkBytes, piece.size() - done);
            const ssize_t written = ::write(file.Get(), piece.data() + done, count);
            if (written > 0)
                done += static_cast<std::size_t>(written);
            else if (written == 0)
                failure = EIO;
            else if (errno != EINTR)
                failure = errno;
        }
    }
    // Synced only when every write succeeded, so data that is reported written is on disk.
    if (failure == 0 && ::fsync(file.Get()) != 0)
        failure = errno;
    // Always closed; a close error is reported only when nothing failed before it.
    const int closeFailure = file.Close();
    if (failure == 0)
        failure = closeFailure;
    if (failure != 0)
        ::unlink(path.c_str());
    return failure;
}

}

CDeviceProfile::CDeviceProfile() = default;

CDeviceProfile::CDeviceProfile(const CDeviceProfile& other)
{
    // Copies only the decoded state. The image starts empty and the error text is not copied, so a
    // later Pack rebuilds the image from m_parsedImage.
    CopyDecoded(other);
}

CDeviceProfile& CDeviceProfile::operator=(const CDeviceProfile& other)
{
    if (this != &other) {
        // Emptied so that the copy, like a new one, carries no image bytes of its own.
        Image.SetLength(0);
        CopyDecoded(other);
    }
    return *this;
}

void CDeviceProfile::CopyDecoded(const CDeviceProfile& other)
{
    BaseAddress = other.BaseAddress;
    FormatByte = other.FormatByte;
    Header = other.Header;
    Body = other.Body;
    m_parsedImage = other.m_parsedImage;
}

void CDeviceProfile::Reset()
{
    // Header, Body and the parsed bytes stay.
    Image.SetLength(0);
    BaseAddress = 0;
    FormatByte = 0;
}

bool CDeviceProfile::Refuse(std::wstring reason)
{
    // Lets callers report and return false in one statement.
    m_errorText = std::move(reason);
    return false;
}

void CDeviceProfile::SetImageBytes(const std::vector<std::uint8_t>& bytes)
{
    Image.SetLength(0);
    Image.Write(bytes.data(), bytes.size());
    // Rewound so that the next read starts at the image's first byte.
    Image.SeekToBegin();
}

bool CDeviceProfile::ParseHeader()
{
    m_errorText.clear();
    const std::uint64_t back = Image.GetPosition();
    Image.SeekToBegin();
    const bool parsed = Header.Parse(Image, &m_errorText);
    if (parsed) {
        // The body needs these three header values to lay out its channels, so ParseHeader must
        // succeed before ParseBody.
        Body.BodyVersion = Header.BodyVersion;
        Body.ChannelBlockCount = Header.ChannelBlockCount;
        Body.ChannelCount = Header.ChannelCount;
    }
    // The caller's image position is restored whether or not parsing succeeded.
    Image.Seek(back);
    return parsed;
}

bool CDeviceProfile::ParseBody()
{
    m_errorText.clear();
    const std::uint32_t headerLength = CDeviceProfileHeader::GetLength(Header.Version);
    // A length of 0 marks a header version this code cannot lay out.
    if (headerLength == 0)
        return Refuse(FormatResourceString(IDS_HEADER_VERSION_UNSUPPORTED, Header.Version));
    const std::uint64_t back = Image.GetPosition();
    // A seek past the image means the image is shorter than its header.
    if (!Image.Seek(headerLength))
        return Refuse(FormatResourceString(IDS_HEADER_SHORT, Header.Version, headerLength, Image.GetLength()));
    const bool parsed = Body.Parse(Image, &m_errorText);
    Image.Seek(back);
    if (parsed)
        m_parsedImage = ReadAll(Image);
    return parsed;
}

bool CDeviceProfile::Pack()
{
    m_errorText.clear();
    const std::uint32_t headerLength = CDeviceProfileHeader::GetLength(Header.Version);
    if (headerLength == 0)
        return Refuse(FormatResourceString(IDS_HEADER_VERSION_UNSUPPORTED, Header.Version));
    if (Header.ImageSize < headerLength)
        return Refuse(FormatResourceString(IDS_IMAGE_SIZE_BELOW_HEADER, Header.ImageSize, headerLength));
    if (Header.ImageSize > kMaxImageSize)
        return Refuse(FormatResourceString(IDS_IMAGE_SIZE_TOO_LARGE, Header.ImageSize));
    if (Header.BodyVersion != Body.BodyVersion || Header.ChannelBlockCount != Body.ChannelBlockCount)
        return Refuse(FormatResourceString(IDS_HEADER_BODY_DISAGREE, Header.BodyVersion, Body.BodyVersion,
                                           Header.ChannelBlockCount, Body.ChannelBlockCount));

    // The parsed bytes, with what the image holds now on top, are the ground the fields are written over.
    std::vector<std::uint8_t> bytes = m_parsedImage;
    // With 300 parsed bytes and ImageSize 320, 20 zero bytes are added. A longer snapshot is cut
    // to ImageSize.
    bytes.resize(Header.ImageSize, 0);
    const std::vector<std::uint8_t> current = ReadAll(Image);
    std::copy_n(current.begin(), std::min(current.size(), bytes.size()), bytes.begin());

    CMemFile packed;
    packed.Write(bytes.data(), bytes.size());
    packed.SeekToBegin();
    // Version 0 uses the V0 layout; every other version uses V1.
    const bool headerPacked = Header.Version == 0 ? Header.PackV0(packed, &m_errorText)
                                                  : Header.PackV1(packed, &m_errorText);
    // Packing works on a separate buffer, so a failure leaves Image unchanged.
    if (!headerPacked || !packed.Seek(headerLength) || !Body.Pack(packed, &m_errorText))
        return false;
    SetImageBytes(ReadAll(packed));
    return true;
}

bool CDeviceProfile::PacksToSameImage(const CDeviceProfile& other) const
{
    // The copies carry no image, so each side packs from its own parsed bytes and fields, and this
    // object stays unchanged.
    CDeviceProfile mine(*this);
    CDeviceProfile theirs(other);
    return mine.Pack() && theirs.Pack() && ReadAll(mine.Image) == ReadAll(theirs.Image);
}

bool CDeviceProfile::SaveToFile(const std::wstring& path)
{
    if (!Pack())
        return Refuse(FormatResourceString(IDS_FILE_PACK_FAILED, path, m_errorText));
    // Atomic so that saves running at once in one process still get distinct temporary names.
    static std::atomic<unsigned> s_tempCounter{0};
    const std::filesystem::path target = ToFileSystemPath(ResolveProgramPath(path));
    std::filesystem::path temp = target;
    // The process id and the counter make the temporary name unique, so WriteNewFile's exclusive
    // open does not collide.
    temp += ".tmp" + std::to_string(::getpid()) + '-' + std::to_string(s_tempCounter++);

    const std::vector<std::uint8_t> image = ReadAll(Image);
    const std::uint8_t version = Header.Version;
    // The file holds the header version byte followed by the packed image.
    int failure = WriteNewFile(temp, {std::span(&version, 1), std::span(image)});
    if (failure == 0) {
        std::error_code error;
        // The target changes only after the complete file is on disk, so a failed save leaves the
        // old file as it was.
        std::filesystem::rename(temp, target, error);
        if (error) {
            failure = error.value();
            std::filesystem::remove(temp, error);
        }
    }
    if (failure != 0)
        return Refuse(FormatResourceString(IDS_FILE_WRITE_FAILED, path, GetSystemErrorText(failure)));
    m_errorText.clear();
    return true;
}

bool CDeviceProfile::LoadFromFile(const std::wstring& path)
{
    m_errorText.clear();
    CDiskFile file;
    if (!file.Open(path, CDiskFile::Mode::Read))
        return Refuse(FormatResourceString(IDS_FILE_OPEN_FAILED, path, GetSystemErrorText(file.GetLastError())));
    // One byte more than the largest profile file shows a file that is too large without reading all of it.
    const std::size_t limit = 1 + kMaxImageSize;
    // Space for one byte past the limit. Reading stops as soon as the buffer is full, so the whole
    // of an oversized file is never read.
    std::vector<std::uint8_t> content(limit + 1);
    std::size_t size = 0;
    for (;;) {
        const std::int64_t got = file.Read(content.data() + size, std::min(kFileChunkBytes, content.size() - size));
        if (got < 0)
            return Refuse(FormatResourceString(IDS_FILE_READ_FAILED, path, GetSystemErrorText(file.GetLastError())));
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
        // A full buffer means size = limit + 1, which the size check below refuses.
        if (size == content.size())
            break;
    }
    if (size == 0)
        return Refuse(FormatResourceString(IDS_FILE_EMPTY, path));
    if (size > limit)
        return Refuse(FormatResourceString(IDS_FILE_TOO_LARGE, path, limit));
    content.resize(size);
    return LoadFromBytes(content, path);
}

bool CDeviceProfile::LoadFromBytes(const std::vector<std::uint8_t>& file, const std::wstring& path)
{
    // Decoded into a profile of its own, so that a refused file changes nothing here.
    CDeviceProfile loaded;
    // The first byte is the header version and the rest is the image, as SaveToFile writes them.
    loaded.Header.Version = file.front();
    loaded.Image.Write(file.data() + 1, file.size() - 1);
    if (!loaded.ParseHeader())
        return Refuse(FormatResourceString(IDS_FILE_REFUSED, path, loaded.m_errorText));
    const std::uint64_t imageBytes = loaded.Image.GetLength();
    // The bytes after the version byte must be exactly ImageSize long, no more and no less.
    if (imageBytes != loaded.Header.ImageSize)
        return Refuse(FormatResourceString(IDS_FILE_SIZE_MISMATCH, path, imageBytes, loaded.Header.ImageSize));
    if (!loaded.ParseBody())
        return Refuse(FormatResourceString(IDS_FILE_REFUSED, path, loaded.m_errorText));
    // Only header, body and image are taken over; BaseAddress and FormatByte stay as they were.
    Header = loaded.Header;
    Body = loaded.Body;
    m_parsedImage = std::move(loaded.m_parsedImage);
    SetImageBytes(m_parsedImage);
    return true;
}

bool CDeviceProfile::CopyUserSettings(const CDeviceProfile& source, CDeviceProfile& target, bool sensor)
{
    const std::size_t channels = target.Body.ChannelBlockCount;
    // Both profiles must hold the target's channel block count, else false is returned and nothing
    // changes.
    if (source.Body.Channels.size() < channels || target.Body.Channels.size() < channels)
        return false;
    const CDeviceProfileBody& from = source.Body;
    CDeviceProfileBody& to = target.Body;
    to.Period = from.Period;
    to.ArchiveMode = from.ArchiveMode;
    to.StartMode = from.StartMode;
    to.StartDelay = from.StartDelay;
    to.AlarmDelay = from.AlarmDelay;
    to.StartTime = from.StartTime;
    to.AlarmOn = from.AlarmOn;
    to.ButtonActions = from.ButtonActions;
    to.OperatingTemperature = from.OperatingTemperature;
    to.ReportLanguage = from.ReportLanguage;
    to.ReportFormat = from.ReportFormat;
    to.ReportRange = from.ReportRange;
    for (std::size_t i = 0; i < channels; ++i)
        to.Channels[i].CopyProcessingSettings(from.Channels[i]);
    // Sensor settings are copied only on request; processing settings are always copied. The
    // header is never touched.
    if (sensor) {
        for (std::size_t i = 0; i < channels; ++i)
            to.Channels[i].CopySensorSettings(from.Channels[i]);
    }
    return true;
}

CDeviceChannelSettings CDeviceProfile::GetChannelSettings(std::size_t index) const
{
    // Checked against the block count, not the size of the channel vector.
    if (index >= Body.ChannelBlockCount)
        throw std::invalid_argument("channel index " + std::to_string(index) + " is not below the "
                                    + std::to_string(Body.ChannelBlockCount) + " channel blocks of the settings");
    return Body.GetChannelSettings(index);
}

std::wstring CDeviceProfile::GetCertificationText(const std::wstring& validUntilText) const
{
    if (Header.CertificateNumber.empty())
        return LoadResourceString(IDS_NO_CERTIFICATION);
    return FormatResourceString(IDS_CERTIFICATION, Header.CertificateNumber, validUntilText);
}

std::wstring CDeviceProfile::GetCertificationText() const
{
    std::wstring date;
    // Seconds since the epoch, shown in local time. If conversion or formatting fails, the date
    // text stays empty.
    const std::time_t seconds = static_cast<std::time_t>(Header.CertificateValidUntil);
    std::tm local{};
    wchar_t text[64];
    // Day before month and the year in full: "%x" wrote "04/23/27" in English.
    if (::localtime_r(&seconds, &local) != nullptr && std::wcsftime(text, std::size(text), L"%d.%m.%Y", &local) > 0)
        date = text;
    return GetCertificationText(date);
}

std::wstring CDeviceProfile::GetSupportedLanguageName(int position) const
{
    const bool valid = position >= 0 && static_cast<std::size_t>(position) < Header.Languages.size();
    // A position outside the language list becomes −1, which gives the undefined text.
    return GetLanguageName(valid ? Header.Languages[static_cast<std::size_t>(position)] : -1);
}

std::uint32_t CDeviceProfile::GetBodySize() const
{
    const std::uint32_t headerLength = CDeviceProfileHeader::GetLength(Header.Version);
    // 0 for an unsupported header version or an ImageSize below the header length. ImageSize 512
    // with a 64-byte header gives 448.
    if (headerLength == 0 || Header.ImageSize < headerLength)
        return 0;
    return Header.ImageSize - headerLength;
}

std::uint32_t CDeviceProfile::GetDescriptorTableSize() const
{
    // Only body versions up to 3 have a descriptor table, sized one entry per channel block.
    return Body.BodyVersion <= 3 ? Body.ChannelBlockCount * CDeviceChannelSettings::kDescriptorBytes : 0;
}

std::uint32_t CDeviceProfile::GetCertificationAddress() const
{
    // The validity date and the number follow each other from header offset 56 on.
    return CDeviceProfileHeader::GetLength(Header.Version) != 0 ? BaseAddress + kCertificationOffset
                                                                : BaseAddress - 1;
}

std::wstring CDeviceProfile::GetArchiveModeName(std::uint32_t mode)
{
    // Two named modes; 2 and above give the undefined text.
    return NameFromRange(IDS_ARCHIVE_MODE_FIRST, mode, 2);
}

std::wstring CDeviceProfile::GetStartTypeName(std::uint32_t type)
{
    // Three named types; 3 and above give the undefined text.
    return NameFromRange(IDS_START_TYPE_FIRST, type, 3);
}

std::wstring CDeviceProfile::GetOnOffName(std::uint32_t state)
{
    return NameFromRange(IDS_ON_OFF_FIRST, state, 2);
}

std::wstring CDeviceProfile::GetButtonActionName(std::uint32_t actions)
{
    // Four named values; 4 and above give the undefined text.
    return NameFromRange(IDS_BUTTON_ACTION_FIRST, actions, 4);
}

std::wstring CDeviceProfile::GetLoggerStateName(std::uint32_t state)
{
    // State 6 has the id after the undefined text.
    if (state == 6)
        return LoadResourceString(IDS_LOGGER_STATE_CALIBRATION);
    // States 0 to 5 are named; 7 and above give the undefined text.
    return NameOrUndefined(IDS_LOGGER_STATE_FIRST, IDS_LOGGER_STATE_UNDEFINED, state, 6);
}

std::wstring CDeviceProfile::GetLanguageName(int code)
{
    // Codes 0 to 2 are named; negative codes and codes above 2 give the undefined text.
    return NameOrUndefined(IDS_LANGUAGE_FIRST, IDS_LANGUAGE_UNDEFINED, code, 3);
}

std::wstring CDeviceProfile::GetReportFormatName(std::uint32_t format)
{
    // Formats 0 and 1 are named; any other value gives the undefined text.
    return NameOrUndefined(IDS_REPORT_FORMAT_FIRST, IDS_REPORT_FORMAT_UNDEFINED, format, 2);
}

std::wstring CDeviceProfile::GetReportRangeName(std::uint32_t range)
{
    // Ranges 0 and 1 are named; any other value gives the undefined text.
    return NameOrUndefined(IDS_REPORT_RANGE_FIRST, IDS_REPORT_RANGE_UNDEFINED, range, 2);
}

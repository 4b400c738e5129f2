// The program's copy of a logger's settings image, decoded into header and body, and its profile files.
#pragma once

#include "database/CMemFile.h"
#include "devices/CDeviceChannelSettings.h"
#include "devices/CDeviceProfileBody.h"
#include "devices/CDeviceProfileHeader.h"

#include <cstdint>
#include <string>
#include <vector>

// The settings image of a logger (every model but KX5) as it lies in the logger's memory, where it lies, and
// its decoded header and body. The settings tasks fill it from a logger and write it back, a detected logger
// owns one, the settings pages edit the decoded fields, and it is saved to and loaded from profile files
// (the header version byte, then the image). One thread at a time: the exchange worker while the user
// interface waits for it, otherwise the user-interface thread.
//
// Pack writes the decoded fields over the image bytes that were parsed last (kept with the decoded fields, so
// copies have them too) and whatever the image holds now; a byte that no field covers keeps the logger's
// value, or is 0 in a profile that never parsed an image.
class CDeviceProfile
{
public:
    // The largest ImageSize the 16-bit size field can hold.
    static constexpr std::uint32_t kMaxImageSize = 0xFFFF;

    // Empty image, header and body at their reset values, BaseAddress and FormatByte 0.
    CDeviceProfile();
    // BaseAddress, FormatByte, header and body (with the bytes they were parsed from); the image stays empty.
    CDeviceProfile(const CDeviceProfile& other);
    // Empties the image, then copies as the copy constructor does.
    CDeviceProfile& operator=(const CDeviceProfile& other);
    virtual ~CDeviceProfile() = default;

    // Empties the image, BaseAddress and FormatByte 0; header and body stay.
    void Reset();

    // Decodes the header from the image's start and copies BodyVersion and both counts into the body. The image
    // position is kept. False on failure (see CDeviceProfileHeader::Parse), with the reason in GetErrorText.
    bool ParseHeader();
    // Decodes the body that follows the header. The image position is kept. False on failure (see
    // CDeviceProfileBody::Parse), with the reason in GetErrorText; on success the image is remembered as the
    // bytes that Pack writes over.
    bool ParseBody();
    // Makes the image ImageSize bytes long and encodes header and body into it. False, with the reason in
    // GetErrorText and the image as it was, for a header version other than 0 and 1, an ImageSize below the
    // header length or above 65535, a header and body that disagree on the body version or the number of
    // channel blocks, or a failed header or body packing.
    bool Pack();
    // Whether both profiles pack to the same image bytes, i.e. a logger holding one would hold the other; false
    // when either cannot be packed. Neither profile changes.
    bool PacksToSameImage(const CDeviceProfile& other) const;

    // Packs, then writes the header Version byte and the image to a temporary file beside `path` and renames
    // it to `path`, so a failed save leaves the old file as it was. A path not starting with '/' lies in the
    // program folder. False with the reason in GetErrorText.
    bool SaveToFile(const std::wstring& path);
    // Reads a profile file and decodes it. Refused, with the reason in GetErrorText and the profile exactly
    // as it was, when the file cannot be read, is empty, holds a header version other than 0 and 1, holds more
    // or fewer image bytes than its header's ImageSize, or does not parse. BaseAddress and FormatByte are
    // never changed.
    bool LoadFromFile(const std::wstring& path);

    // Copies the user settings of the body and the processing part of each of the target's channels from
    // `source`, and with `sensor` also the channels' sensor parts. The target's header, versions, counts and
    // the channels' common parts stay. False, with nothing copied, when the source has fewer channels than the
    // target's ChannelBlockCount.
    static bool CopyUserSettings(const CDeviceProfile& source, CDeviceProfile& target, bool sensor);

    // A copy of channel `index` (below ChannelBlockCount); std::invalid_argument for any other index.
    CDeviceChannelSettings GetChannelSettings(std::size_t index) const;

    const std::wstring& GetCertificateNumber() const { return Header.CertificateNumber; }
    void SetCertificateNumber(const std::wstring& number) { Header.CertificateNumber = number; }
    // 40770 "No data." without a certificate number, else 40771 with the number and `validUntilText`, the validity
    // date as the caller shows it.
    std::wstring GetCertificationText(const std::wstring& validUntilText) const;
    // The same with the validity date as "%d.%m.%Y" on the local clock, whatever the locale: the form of the user
    // event log and the program log.
    std::wstring GetCertificationText() const;
    // The name of the language at `position` of the header's Languages; the undefined name for a position
    // outside the list.
    std::wstring GetSupportedLanguageName(int position) const;

    // ImageSize minus the header length; 0 for an unknown header version or an ImageSize below the length.
    std::uint32_t GetBodySize() const;
    // ChannelBlockCount x 16 for body versions 0 to 3, else 0.
    std::uint32_t GetDescriptorTableSize() const;
    // Logger address of the certificate's validity date: BaseAddress + 56 for header versions 0 and 1, else
    // BaseAddress - 1.
    std::uint32_t GetCertificationAddress() const;

    // Why the last ParseHeader, ParseBody, Pack, SaveToFile or LoadFromFile failed; empty after a success.
    const std::wstring& GetErrorText() const { return m_errorText; }

    static std::wstring GetArchiveModeName(std::uint32_t mode);
    static std::wstring GetStartTypeName(std::uint32_t type);
    static std::wstring GetOnOffName(std::uint32_t state);
    static std::wstring GetButtonActionName(std::uint32_t actions);
    static std::wstring GetLoggerStateName(std::uint32_t state);
    static std::wstring GetLanguageName(int code);
    static std::wstring GetReportFormatName(std::uint32_t format);
    static std::wstring GetReportRangeName(std::uint32_t range);

    CMemFile Image{1024};
    // Logger address of the image's first byte; 0 when the settings were not read from a logger.
    std::uint32_t BaseAddress = 0;
    // High nibble: header version; low nibble 1: bus functions 0x42/0x43 instead of 0x12/0x13.
    std::uint8_t FormatByte = 0;
    CDeviceProfileHeader Header;
    CDeviceProfileBody Body;

private:
    void CopyDecoded(const CDeviceProfile& other);
    bool Refuse(std::wstring reason);
    // Replaces the image's bytes; the position goes to 0.
    void SetImageBytes(const std::vector<std::uint8_t>& bytes);
    bool LoadFromBytes(const std::vector<std::uint8_t>& file, const std::wstring& path);

    // The image as ParseBody last decoded it successfully: what Pack writes over.
    std::vector<std::uint8_t> m_parsedImage;
    std::wstring m_errorText;
};

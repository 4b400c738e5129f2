// Settings images and profile files: parse and pack round trips, refused images and files, copies, names.
#include "devices/CDeviceProfile.h"

#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "foundation/Utf8.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include <stdlib.h>

namespace {

using namespace settings_test;

// Reads the whole in-memory image. The buffer is sized from the length, and the position is
// rewound because writers leave it at the end. The vector is then cut to the count Read actually
// returned.
Bytes ImageBytes(CFile& image)
{
    Bytes bytes(image.GetLength());
    image.SeekToBegin();
    bytes.resize(static_cast<std::size_t>(image.Read(bytes.data(), bytes.size())));
    return bytes;
}

// Truncating to 0 first drops any longer old contents. The final rewind leaves the position at 0,
// where parsing starts.
void SetImage(CDeviceProfile& profile, const Bytes& bytes)
{
    profile.Image.SetLength(0);
    profile.Image.SeekToBegin();
    profile.Image.Write(bytes.data(), bytes.size());
    profile.Image.SeekToBegin();
}

// A profile as the read-settings task leaves it.
bool ReadProfile(CDeviceProfile& profile, const Bytes& bytes, std::uint8_t headerVersion)
{
    // The image does not carry the header version. ParseHeader takes its layout from
    // Header.Version, so the version must be set before parsing; a profile file supplies it in its
    // first byte.
    profile.Header.Version = headerVersion;
    SetImage(profile, bytes);
    // ParseBody runs only when ParseHeader succeeded. Either failure returns false and leaves the
    // reason in GetErrorText.
    return profile.ParseHeader() && profile.ParseBody();
}

Bytes FileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps every byte as stored. A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // trunc makes the file hold exactly these bytes, even when an older and longer file was there.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A profile file: the header version byte, then the image.
Bytes ProfileFile(std::uint8_t headerVersion, const Bytes& image)
{
    // Worked example: version 1 with a 3-byte image gives the 4-byte file {1, i0, i1, i2}.
    Bytes file{headerVersion};
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

class CDeviceProfileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters inside the array itself, so m_folder receives the
        // real name. The ASSERT in SetUp stops the test if no folder was made.
        char pattern[] = "/tmp/kelvaro-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    // remove_all deletes the folder together with every file the test left in it.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path Path(const char* name) const { return m_folder / name; }
    static std::wstring Wide(const std::filesystem::path& path) { return FromFileSystemPath(path); }

    // Every test runs under a local time zone that is not UTC. Any date conversion that used local
    // time instead of UTC would therefore shift the expected seconds.
    ScopedTimeZone m_zone{"Europe/Kyiv"};
    std::filesystem::path m_folder;
};

class ProfileRoundTrip : public CDeviceProfileTest,
                         public testing::WithParamInterface<std::tuple<int, int, int>>
{
};

TEST_P(ProfileRoundTrip, ParseThenPackAndSaveThenLoadGiveTheSameBytes)
{
    // The parameters are header version, body version and number of channel blocks, which
    // BuildImage combines into one image.
    const auto [headerVersion, bodyVersion, channels] = GetParam();
    const SettingsImage image = BuildImage(static_cast<std::uint8_t>(headerVersion),
                                           static_cast<std::uint8_t>(bodyVersion), channels);
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, image.bytes, static_cast<std::uint8_t>(headerVersion)))
        << WideToUtf8(profile.GetErrorText());
    // BuildImage's channel count becomes the size of the body's channel list.
    ASSERT_EQ(profile.Body.Channels.size(), static_cast<std::size_t>(channels));

    // Packing the unchanged parsed profile must rewrite exactly the bytes it was parsed from.
    ASSERT_TRUE(profile.Pack()) << WideToUtf8(profile.GetErrorText());
    EXPECT_EQ(ImageBytes(profile.Image), image.bytes);

    // A copy carries no image: it packs over the bytes its original parsed.
    CDeviceProfile copy(profile);
    EXPECT_EQ(copy.Image.GetLength(), 0u);
    ASSERT_TRUE(copy.Pack()) << WideToUtf8(copy.GetErrorText());
    EXPECT_EQ(ImageBytes(copy.Image), image.bytes);

    ASSERT_TRUE(profile.SaveToFile(Wide(Path("a.pzf")))) << WideToUtf8(profile.GetErrorText());
    // The saved file is the header version byte followed by the image.
    EXPECT_EQ(FileBytes(Path("a.pzf")), ProfileFile(static_cast<std::uint8_t>(headerVersion), image.bytes));
    CDeviceProfile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Wide(Path("a.pzf")))) << WideToUtf8(loaded.GetErrorText());
    // Loading takes the version from the file's first byte and the image from the remaining bytes.
    EXPECT_EQ(loaded.Header.Version, headerVersion);
    EXPECT_EQ(ImageBytes(loaded.Image), image.bytes);
    ASSERT_TRUE(loaded.SaveToFile(Wide(Path("b.pzf"))));
    // A loaded profile saves to the same bytes, which closes the round trip through files.
    EXPECT_EQ(FileBytes(Path("b.pzf")), FileBytes(Path("a.pzf")));
}

// 2 header versions times 4 body versions times 2 channel counts give 16 runs.
INSTANTIATE_TEST_SUITE_P(Versions, ProfileRoundTrip,
                         testing::Combine(testing::Values(0, 1), testing::Values(0, 1, 2, 3), testing::Values(1, 8)));

TEST_F(CDeviceProfileTest, HeaderAndCommonPartDecodeFromTheirOffsets)
{
    const SettingsImage image = BuildImage(1, 2, 2);
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, image.bytes, 1));
    const CDeviceProfileHeader& h = profile.Header;
    // The header's image size field equals the whole image length, header included.
    EXPECT_EQ(h.ImageSize, image.bytes.size());
    EXPECT_EQ(h.BodyVersion, 2);
    EXPECT_EQ(h.ChannelBlockCount, 2);
    EXPECT_EQ(h.ChannelCount, 1);
    EXPECT_EQ(h.AuxByte, 0x5A);
    EXPECT_EQ(h.LoggerState, 3u);
    EXPECT_EQ(h.BatteryType, 2);
    EXPECT_EQ(h.StateTime, 123456u);
    EXPECT_EQ(h.ArchiveCapacity, 65000u);
    EXPECT_EQ(h.MinPeriod, 2);
    EXPECT_EQ(h.MaxPeriod, 7200);
    // Day 46000 = 2025-12-09, half-second 86401 = 12:00:00.5 UTC.
    EXPECT_EQ(h.LoggingStartTime, 1765281600);
    EXPECT_EQ(h.AuxTime1, 0);
    EXPECT_EQ(h.AuxTime2, 0);
    EXPECT_EQ(h.MinTemperature, -20);
    EXPECT_EQ(h.MaxTemperature, 60);
    EXPECT_FLOAT_EQ(h.ActiveTime, 12.5f);
    EXPECT_FLOAT_EQ(h.ActiveCurrent, 3.25f);
    EXPECT_FLOAT_EQ(h.IdleCurrent, 0.75f);
    EXPECT_FLOAT_EQ(h.BatteryCapacity, 2400.0f);
    EXPECT_EQ(h.CertificateValidUntil, (46500 - 25569) * 86400LL);
    EXPECT_EQ(h.CertificateNumber, L"AB-123");
    // Bits 0 and 2 of the language mask give codes 0 and 2; packing this list writes the mask
    // 0x0005 back.
    EXPECT_EQ(h.Languages, (std::vector<int>{0, 2}));
    EXPECT_EQ(h.ReportFormatSelectable, 1);
    EXPECT_EQ(h.UnitSet, 1);

    const CDeviceProfileBody& b = profile.Body;
    EXPECT_EQ(b.BodyVersion, 2);
    EXPECT_EQ(b.ChannelBlockCount, 2);
    EXPECT_EQ(b.ChannelCount, 1);
    EXPECT_EQ(b.Period, 120);
    EXPECT_EQ(b.ArchiveMode, 1u);
    EXPECT_EQ(b.StartMode, 2u);
    EXPECT_EQ(b.StartDelay, 3600u);
    EXPECT_EQ(b.AlarmDelay, 60u);
    // Worked from LoggingStartTime above: 1765281600 is 43200 s into day 46000, so that day starts
    // at 1765238400. Day 46001 adds 86400, and half-second 3 is 1.5 s, which is kept as 1 whole
    // second.
    EXPECT_EQ(b.StartTime, 1765238400 + 86400 + 1);    // day 46001, half-second 3
    EXPECT_EQ(b.AlarmOn, 1u);
    EXPECT_EQ(b.ButtonActions, 3u);
    EXPECT_EQ(b.OperatingTemperature, -5);
    EXPECT_EQ(b.ReportLanguage, 2);
    EXPECT_EQ(b.ReportFormat, 1u);
    EXPECT_EQ(b.ReportRange, 1u);
    EXPECT_EQ(b.Channels[1].VariableAddress, 0x1001);
}

TEST_F(CDeviceProfileTest, EditedFieldsPackAtTheirOffsetsAndUneditedDatesKeepTheirBytes)
{
    const SettingsImage image = BuildImage(0, 1, 2);
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, image.bytes, 0));
    // One edit in each area: the common part's period, its start date, the header's certificate
    // date and channel 0's processing block.
    profile.Body.Period = 600;
    profile.Body.StartTime = 1765281600 + 3600;
    profile.Header.CertificateValidUntil = 0;
    profile.Body.Channels[0].HighLimit = 55.5f;
    ASSERT_TRUE(profile.Pack());

    Bytes expected = image.bytes;
    // Period is the 16-bit value at the start of the common part.
    Put16(expected, image.commonAt, 600);
    // An edited date-time is encoded from the new time; a time set to 0 is the all-zero date-time.
    PutDate(expected, image.commonAt + 12, kStartDay, 86400 + 7200);
    // Offset 56 holds the certificate's valid-until date, the same offset GetCertificationAddress
    // adds to the base address.
    PutDate(expected, 56, 0, 0);
    // HighLimit sits 8 bytes into the channel's processing block.
    PutFloat(expected, image.processingAt[0] + 8, 55.5f);
    EXPECT_EQ(ImageBytes(profile.Image), expected);
    // Bytes 20 to 31 keep the odd half-second and the zero date; 32 to 37 the date the clock cannot show.
    EXPECT_EQ(Get32(expected, 22), kStartHalfSeconds);
}

TEST_F(CDeviceProfileTest, PackWritesOverTheParsedImageAndAFreshProfileOverZeros)
{
    SettingsImage image = BuildImage(1, 3, 2);
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, image.bytes, 1));
    CDeviceProfile assigned;
    // The target starts with 300 stale bytes. Assignment must drop them, so that Pack writes over
    // the source's parsed image instead.
    SetImage(assigned, Bytes(300, 0x77));
    assigned = profile;
    EXPECT_EQ(assigned.Image.GetLength(), 0u);
    ASSERT_TRUE(assigned.Pack());
    EXPECT_EQ(ImageBytes(assigned.Image), image.bytes);

    // A profile that never parsed an image gets zeros wherever no field is written.
    CDeviceProfile fresh;
    // Only the header, the counts and the channels are copied. The image stays empty, so Pack
    // builds a new image of ImageSize bytes.
    fresh.Header = profile.Header;
    fresh.Body.BodyVersion = profile.Body.BodyVersion;
    fresh.Body.ChannelBlockCount = profile.Body.ChannelBlockCount;
    fresh.Body.ChannelCount = profile.Body.ChannelCount;
    fresh.Body.Channels = profile.Body.Channels;
    ASSERT_TRUE(fresh.Pack());
    const Bytes packed = ImageBytes(fresh.Image);
    ASSERT_EQ(packed.size(), image.bytes.size());
    // gaps lists the offsets that no field writes, and a fresh image must leave each of them 0.
    for (const std::uint32_t gap : image.gaps)
        EXPECT_EQ(packed[gap], 0) << "gap at " << gap;
}

TEST_F(CDeviceProfileTest, HeaderSizeFieldBelowTheHeaderLengthIsRefused)
{
    struct Case { std::uint8_t version; std::uint16_t size; bool parses; };
    // Boundaries for both versions: a size one below the header length (76 or 80 bytes) is
    // refused, and a size equal to it parses.
    for (const Case c : {Case{0, 75, false}, Case{0, 76, true}, Case{1, 79, false}, Case{1, 80, true}}) {
        SCOPED_TRACE(c.size);
        Bytes bytes = BuildImage(c.version, 0, 1).bytes;
        // The image size is a 16-bit field at offset 0 of the header.
        Put16(bytes, 0, c.size);
        CDeviceProfile profile;
        profile.Header.Version = c.version;
        SetImage(profile, bytes);
        EXPECT_EQ(profile.ParseHeader(), c.parses);
        if (!c.parses) {
            // In each refused case the reported header length is size + 1, which is that version's
            // header length.
            EXPECT_EQ(profile.GetErrorText(), L"Settings image size " + std::to_wstring(c.size)
                                                  + L" is below the header length " + std::to_wstring(c.size + 1)
                                                  + L".");
        }
    }
}

TEST_F(CDeviceProfileTest, CorruptHeadersAreRefusedWithTheirReason)
{
    struct Case { const char* name; std::size_t at; Bytes poke; const wchar_t* error; };
    // Periods: {1, 0} at offset 18 makes the 16-bit highest period 1, below the lowest period 2.
    // Temperatures: 0xEC read as a signed byte is -20, so 0xEC - 1 is -21, one below the lowest
    // temperature.
    const Case cases[] = {
        {"periods", 18, {1, 0}, L"Highest logging period 1 is below the lowest logging period 2."},
        {"channels", 4, {3}, L"Number of channels in use 3 is above the number of channel blocks 2."},
        {"temperatures", 39, {0xEC - 1}, L"Highest operating temperature -21 is below the lowest operating "
                                         L"temperature -20."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = BuildImage(0, 1, 2).bytes;
        // Each poke overwrites bytes of a fresh image at its offset, so no case sees another
        // case's damage.
        std::copy(c.poke.begin(), c.poke.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        CDeviceProfile profile;
        profile.Header.Version = 0;
        SetImage(profile, bytes);
        EXPECT_FALSE(profile.ParseHeader());
        EXPECT_EQ(profile.GetErrorText(), c.error);
    }

    CDeviceProfile shortImage;
    SetImage(shortImage, Bytes(79, 0));
    shortImage.Header.Version = 1;
    // 79 bytes are one short of the 80 that a version 1 header needs.
    EXPECT_FALSE(shortImage.ParseHeader());
    EXPECT_EQ(shortImage.GetErrorText(), L"Settings header of version 1 needs 80 bytes, the image holds 79.");
    shortImage.Header.Version = 2;
    // With version 2 the same short image is refused for its unsupported version, not for its
    // length.
    EXPECT_FALSE(shortImage.ParseHeader());
    EXPECT_EQ(shortImage.GetErrorText(), L"Settings header version 2 is not supported: 0 or 1 expected.");
}

TEST_F(CDeviceProfileTest, LanguageMaskListsCodesAndPacksTheFirstMatchingBit)
{
    Bytes bytes = BuildImage(0, 0, 1).bytes;
    CDeviceProfile profile;
    // The language mask is the 16-bit value at offset 74. 0x0007 has bits 0, 1 and 2 set, which
    // list codes 0, 1 and 2.
    Put16(bytes, 74, 0x0007);
    ASSERT_TRUE(ReadProfile(profile, bytes, 0));
    EXPECT_EQ(profile.Header.Languages, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(profile.GetSupportedLanguageName(1), L"Ukrainian");
    // Both 3 and -1 give the undefined name.
    EXPECT_EQ(profile.GetSupportedLanguageName(3), L"Language not defined");
    EXPECT_EQ(profile.GetSupportedLanguageName(-1), L"Language not defined");

    // 0x0030 sets bits 4 and 5, for which no language is known, so each is listed as 255.
    Put16(bytes, 74, 0x0030);
    ASSERT_TRUE(ReadProfile(profile, bytes, 0));
    EXPECT_EQ(profile.Header.Languages, (std::vector<int>{255, 255}));
    ASSERT_TRUE(profile.Pack());
    // Two unknown codes pack back as 0x0008, not as the bits they were read from.
    EXPECT_EQ(Get16(ImageBytes(profile.Image), 74), 0x0008);

    profile.Header.Languages = {2, 7, 0};
    ASSERT_TRUE(profile.Pack());
    // Codes 2 and 0 set bits 2 and 0, giving 0x0005; code 7 adds no bit.
    EXPECT_EQ(Get16(ImageBytes(profile.Image), 74), 0x0005);
}

TEST_F(CDeviceProfileTest, CertificateNumberFillsTwelveBytesAndIsCutBeyond)
{
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, BuildImage(1, 1, 1).bytes, 1));
    // Twelve characters exactly fill bytes 62 to 73.
    profile.SetCertificateNumber(L"123456789012");
    ASSERT_TRUE(profile.Pack());
    Bytes packed = ImageBytes(profile.Image);
    EXPECT_EQ(std::string(packed.begin() + 62, packed.begin() + 74), "123456789012");
    EXPECT_EQ(Get16(packed, 74), 0x0005);    // the mask right after is intact
    ASSERT_TRUE(ReadProfile(profile, packed, 1));
    EXPECT_EQ(profile.GetCertificateNumber(), L"123456789012");

    // Thirteen characters: the last one is cut off, so the mask at 74 is not overwritten.
    profile.SetCertificateNumber(L"ABCDEFGHIJKLM");
    ASSERT_TRUE(profile.Pack());
    packed = ImageBytes(profile.Image);
    EXPECT_EQ(std::string(packed.begin() + 62, packed.begin() + 74), "ABCDEFGHIJKL");
    EXPECT_EQ(Get16(packed, 74), 0x0005);

    // Cyrillic goes through code page 1251; a character it lacks refuses the packing.
    profile.SetCertificateNumber(L"№ 12/Б");
    ASSERT_TRUE(profile.Pack());
    packed = ImageBytes(profile.Image);
    // Six characters give six bytes, and the rest of the twelve bytes is zero padding.
    EXPECT_EQ(Bytes(packed.begin() + 62, packed.begin() + 70), (Bytes{0xB9, ' ', '1', '2', '/', 0xC1, 0, 0}));
    // The last character has no byte in code page 1251, so Pack fails and the image keeps the
    // previously packed bytes.
    profile.SetCertificateNumber(L"12\u4E2D");
    EXPECT_FALSE(profile.Pack());
    EXPECT_EQ(ImageBytes(profile.Image), packed);    // unchanged
}

TEST_F(CDeviceProfileTest, ZeroChannelCountsAndBlocksOutsideTheImage)
{
    // No channel blocks: neither parses nor packs.
    Bytes noBlocks = BuildImage(0, 1, 1).bytes;
    // As the corrupt-header error texts show, byte 3 holds the number of channel blocks and byte 4
    // the number of channels in use; both are cleared here.
    noBlocks[3] = 0;
    noBlocks[4] = 0;
    CDeviceProfile profile;
    profile.Header.Version = 0;
    SetImage(profile, noBlocks);
    // The header parses with no blocks; only the body refuses them.
    ASSERT_TRUE(profile.ParseHeader());
    EXPECT_FALSE(profile.ParseBody());
    EXPECT_EQ(profile.GetErrorText(), L"Settings body has no channel blocks.");
    EXPECT_FALSE(profile.Pack());

    // No channel in use: parses, does not pack.
    Bytes noChannels = BuildImage(0, 1, 1).bytes;
    // Only the channels-in-use count is cleared, and the block itself stays.
    noChannels[4] = 0;
    CDeviceProfile unused;
    ASSERT_TRUE(ReadProfile(unused, noChannels, 0));
    EXPECT_FALSE(unused.Pack());
    EXPECT_EQ(unused.GetErrorText(), L"Settings body has no channels in use.");
    // A refused Pack leaves the image exactly as it was parsed.
    EXPECT_EQ(ImageBytes(unused.Image), noChannels);

    // A block offset equal to the image length passes the offset check and fails the read.
    SettingsImage image = BuildImage(0, 1, 1);
    // For version 0 the body starts after the 76-byte header, and body byte 8 holds channel 0's
    // sensor block offset. Setting it to the image length makes the 16-byte block end 16 bytes
    // past the end.
    Put32(image.bytes, 76 + 8, static_cast<std::uint32_t>(image.bytes.size()));
    CDeviceProfile outside;
    outside.Header.Version = 0;
    SetImage(outside, image.bytes);
    ASSERT_TRUE(outside.ParseHeader());
    EXPECT_FALSE(outside.ParseBody());
    EXPECT_EQ(outside.GetErrorText(), L"Sensor block of channel 0 (16 bytes at offset " + std::to_wstring(image.bytes.size())
                                          + L") does not lie inside the " + std::to_wstring(image.bytes.size())
                                          + L"-byte image.");
}

TEST_F(CDeviceProfileTest, PackRefusesABlockThatWouldLengthenTheImage)
{
    const SettingsImage image = BuildImage(1, 3, 2);
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, image.bytes, 1));
    const std::uint32_t size = profile.Header.ImageSize;
    // Worked: a 92-byte block at size - 91 ends at size + 1, one byte beyond the image.
    profile.Body.Channels[1].ProcessingBlockOffset = size - 91;
    EXPECT_FALSE(profile.Pack());
    EXPECT_EQ(profile.GetErrorText(), L"Processing block of channel 1 (92 bytes at offset " + std::to_wstring(size - 91)
                                          + L") does not lie inside the " + std::to_wstring(size) + L"-byte image.");
    // The refused pack writes nothing.
    EXPECT_EQ(ImageBytes(profile.Image), image.bytes);

    profile.Body.Channels[1].ProcessingBlockOffset = image.processingAt[1];
    // 0x10000 is one past the largest value that the 16-bit size field at offset 0 can hold, and
    // Pack refuses it.
    profile.Header.ImageSize = 0x10000;
    EXPECT_FALSE(profile.Pack());
    profile.Header.ImageSize = size;
    // Header and body must agree on their counts, and the header still says 2 blocks.
    profile.Body.ChannelBlockCount = 1;
    EXPECT_FALSE(profile.Pack());
    EXPECT_EQ(profile.GetErrorText(),
              L"Settings header and body disagree: body version 3 against 3, channel blocks 2 against 1.");
    profile.Body.ChannelBlockCount = 2;
    // A channel list shorter than the block count is also refused.
    profile.Body.Channels.resize(1);
    EXPECT_FALSE(profile.Pack());
    EXPECT_EQ(profile.GetErrorText(), L"Settings body holds 1 channels for 2 channel blocks.");
    // None of the refused packs touched the image.
    EXPECT_EQ(ImageBytes(profile.Image), image.bytes);
}

TEST_F(CDeviceProfileTest, BadProfileFilesAreRefusedAndTheProfileStaysAsItWas)
{
    const SettingsImage good = BuildImage(1, 2, 2);
    const Bytes goodFile = ProfileFile(1, good.bytes);
    const std::size_t size = good.bytes.size();
    Bytes corruptBody = goodFile;
    // File offset 1 + 80 + 4 skips the version byte and the 80-byte header to reach channel 0's
    // processing block offset. 0xFFFFFF00 is 4294967040, far past the image.
    Put32(corruptBody, 1 + 80 + 4, 0xFFFFFF00);
    Bytes corruptHeader = goodFile;
    // File byte 5 is header byte 4, the channels in use, which is set above the 2 blocks.
    corruptHeader[1 + 4] = 9;
    const std::wstring name = Wide(Path("bad.pzf"));
    const std::wstring quoted = L"Profile file '" + name + L"' ";

    struct Case { const char* name; Bytes file; std::wstring error; };
    const Case cases[] = {
        {"empty", {}, quoted + L"is empty."},
        {"header version 2", ProfileFile(2, good.bytes),
         quoted + L"is refused: Settings header version 2 is not supported: 0 or 1 expected."},
        {"truncated in the header", Bytes(goodFile.begin(), goodFile.begin() + 40),
         quoted + L"is refused: Settings header of version 1 needs 80 bytes, the image holds 39."},
        {"truncated in the body", Bytes(goodFile.begin(), goodFile.end() - 1),
         quoted + L"holds " + std::to_wstring(size - 1) + L" bytes of settings image, its header gives "
             + std::to_wstring(size) + L"."},
        {"one byte too many", [&] { Bytes f = goodFile; f.push_back(0); return f; }(),
         quoted + L"holds " + std::to_wstring(size + 1) + L" bytes of settings image, its header gives "
             + std::to_wstring(size) + L"."},
        {"larger than any profile", Bytes(70000, 0), quoted + L"is larger than any profile (65536 bytes)."},
        {"corrupt header", corruptHeader,
         quoted + L"is refused: Number of channels in use 9 is above the number of channel blocks 2."},
        {"corrupt block offset", corruptBody,
         quoted + L"is refused: Processing block of channel 0 (92 bytes at offset 4294967040) does not lie "
                  L"inside the " + std::to_wstring(size) + L"-byte image."},
    };

    CDeviceProfile profile;
    // This profile has version 0, one channel, and a logger address and format byte set. That lets
    // each refused load be shown to leave every part unchanged.
    ASSERT_TRUE(ReadProfile(profile, BuildImage(0, 0, 1).bytes, 0));
    profile.BaseAddress = 0x2000;
    profile.FormatByte = 0x01;
    const Bytes before = ImageBytes(profile.Image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("bad.pzf"), c.file);
        EXPECT_FALSE(profile.LoadFromFile(name));
        EXPECT_EQ(profile.GetErrorText(), c.error);
        EXPECT_EQ(profile.Header.Version, 0);
        EXPECT_EQ(profile.Header.ImageSize, before.size());
        EXPECT_EQ(profile.Body.BodyVersion, 0);
        EXPECT_EQ(profile.Body.Channels.size(), 1u);
        EXPECT_EQ(ImageBytes(profile.Image), before);
        // Pack still works after each refusal and rewrites the same bytes, so the parsed state was
        // not half-replaced.
        ASSERT_TRUE(profile.Pack());
        EXPECT_EQ(ImageBytes(profile.Image), before);
    }

    // A missing file reports the system's error text.
    EXPECT_FALSE(profile.LoadFromFile(Wide(Path("missing.pzf"))));
    EXPECT_EQ(profile.GetErrorText(),
              L"Cannot open profile file '" + Wide(Path("missing.pzf")) + L"': No such file or directory");

    // A good file replaces header, body and image but never the logger's address and format byte.
    WriteFile(Path("good.pzf"), goodFile);
    ASSERT_TRUE(profile.LoadFromFile(Wide(Path("good.pzf"))));
    // A successful load clears the previous error text.
    EXPECT_EQ(profile.GetErrorText(), L"");
    EXPECT_EQ(profile.Header.Version, 1);
    EXPECT_EQ(profile.Body.Channels.size(), 2u);
    EXPECT_EQ(ImageBytes(profile.Image), good.bytes);
    EXPECT_EQ(profile.BaseAddress, 0x2000u);
    EXPECT_EQ(profile.FormatByte, 0x01);
}

TEST_F(CDeviceProfileTest, FailedSaveKeepsThePreviousFile)
{
    const Bytes old = {0, 1, 2, 3};
    WriteFile(Path("keep.pzf"), old);
    CDeviceProfile empty;    // header version 0 with ImageSize 0 does not pack
    EXPECT_FALSE(empty.SaveToFile(Wide(Path("keep.pzf"))));
    EXPECT_EQ(empty.GetErrorText(), L"Cannot save profile file '" + Wide(Path("keep.pzf"))
                                        + L"': Settings image size 0 is below the header length 76.");
    // The refused save did not touch the file already there.
    EXPECT_EQ(FileBytes(Path("keep.pzf")), old);

    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, BuildImage(0, 1, 1).bytes, 0));
    const std::filesystem::path missing = Path("no-such-folder") / "x.pzf";
    // A folder that does not exist makes the write itself fail.
    EXPECT_FALSE(profile.SaveToFile(Wide(missing)));
    EXPECT_EQ(profile.GetErrorText(),
              L"Cannot write profile file '" + Wide(missing) + L"': No such file or directory");

    // A target that cannot be replaced (a folder) stays, and no temporary file is left beside it.
    std::filesystem::create_directory(Path("folder.pzf"));
    // A directory standing in the target's place cannot be replaced, so the save fails and the
    // directory stays.
    EXPECT_FALSE(profile.SaveToFile(Wide(Path("folder.pzf"))));
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.pzf")));
    ASSERT_TRUE(profile.SaveToFile(Wide(Path("keep.pzf"))));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two named entries remain, so neither the failed save nor the successful one left a
    // temporary file.
    EXPECT_EQ(names, (std::vector<std::string>{"folder.pzf", "keep.pzf"}));
}

TEST_F(CDeviceProfileTest, CopyUserSettingsCopiesBodyAndProcessingAndSensorOnlyOnRequest)
{
    CDeviceProfile source;
    ASSERT_TRUE(ReadProfile(source, BuildImage(1, 3, 2).bytes, 1));
    // The source differs from the target in every kind of field, so each copied or kept field can
    // be told apart.
    source.Body.Period = 20;
    source.Body.ReportRange = 0;
    for (auto& channel : source.Body.Channels) {
        channel.Incline = 9.0f;
        channel.FactoryIncline = 5.0f;
        channel.PhysicalChannel = 7;
        channel.AllowedSensorTypes = {60};
        channel.CalibrationParams.fill(33);
        channel.VariableAddress = 0x4444;
    }
    CDeviceProfile target;
    ASSERT_TRUE(ReadProfile(target, BuildImage(1, 3, 2).bytes, 1));
    const CDeviceProfile original(target);

    // Without the flag, body settings such as period and report range are copied, along with each
    // channel's Incline. Factory values, physical channel, allowed sensor types, calibration
    // parameters and variable address keep the target's values.
    ASSERT_TRUE(CDeviceProfile::CopyUserSettings(source, target, false));
    EXPECT_EQ(target.Body.Period, 20);
    EXPECT_EQ(target.Body.ReportRange, 0u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CDeviceChannelSettings& channel = target.Body.Channels[i];
        EXPECT_FLOAT_EQ(channel.Incline, 9.0f);
        const CDeviceChannelSettings& before = original.Body.Channels[i];
        EXPECT_FLOAT_EQ(channel.FactoryIncline, before.FactoryIncline);
        EXPECT_FLOAT_EQ(channel.FactoryOffset, before.FactoryOffset);
        EXPECT_EQ(channel.PhysicalChannel, before.PhysicalChannel);
        EXPECT_EQ(channel.AllowedSensorTypes, before.AllowedSensorTypes);
        EXPECT_EQ(channel.CalibrationParams, before.CalibrationParams);
        EXPECT_EQ(channel.VariableAddress, before.VariableAddress);
    }
    // The header is not copied.
    EXPECT_EQ(target.Header.MaxPeriod, original.Header.MaxPeriod);

    // With the flag the factory and sensor fields are copied as well, but the variable address
    // still stays the target's.
    ASSERT_TRUE(CDeviceProfile::CopyUserSettings(source, target, true));
    EXPECT_FLOAT_EQ(target.Body.Channels[1].FactoryIncline, 5.0f);
    EXPECT_EQ(target.Body.Channels[1].AllowedSensorTypes, std::vector<int>{60});
    EXPECT_EQ(target.Body.Channels[1].VariableAddress, original.Body.Channels[1].VariableAddress);

    // A source with fewer channels than the target copies nothing.
    CDeviceProfile small;
    ASSERT_TRUE(ReadProfile(small, BuildImage(1, 3, 1).bytes, 1));
    small.Body.Period = 99;
    // One source channel against two target channels returns false and leaves the target as it
    // was.
    EXPECT_FALSE(CDeviceProfile::CopyUserSettings(small, target, true));
    EXPECT_EQ(target.Body.Period, 20);
}

TEST_F(CDeviceProfileTest, ChannelSettingsOutsideTheBlocksAreAnInvalidArgument)
{
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, BuildImage(0, 1, 2).bytes, 0));
    EXPECT_EQ(profile.GetChannelSettings(1).VariableAddress, 0x1001);
    // Index 2 is past the 2 channel blocks, and a default profile has none, so both calls throw.
    EXPECT_THROW(profile.GetChannelSettings(2), std::invalid_argument);
    EXPECT_THROW(CDeviceProfile().GetChannelSettings(0), std::invalid_argument);
}

TEST_F(CDeviceProfileTest, SizesAndAddressesForTheSettingsTasks)
{
    CDeviceProfile profile;
    ASSERT_TRUE(ReadProfile(profile, BuildImage(1, 1, 4).bytes, 1));
    profile.BaseAddress = 0x1000;
    // A version 1 header is 80 bytes, so the body is the rest of the image.
    EXPECT_EQ(profile.GetBodySize(), profile.Header.ImageSize - 80);
    // The descriptor table for 4 channel blocks is 64 bytes.
    EXPECT_EQ(profile.GetDescriptorTableSize(), 64u);
    // The certificate date lies 56 bytes past the base address.
    EXPECT_EQ(profile.GetCertificationAddress(), 0x1000u + 56);
    EXPECT_EQ(profile.Header.GetChannelCountOffset(), 4);

    // Unsupported versions give zero sizes and an offset of -1, which puts the certification
    // address one below the base.
    profile.Header.Version = 2;
    profile.Body.BodyVersion = 4;
    EXPECT_EQ(profile.GetBodySize(), 0u);
    EXPECT_EQ(profile.GetDescriptorTableSize(), 0u);
    EXPECT_EQ(profile.GetCertificationAddress(), 0x1000u - 1);
    EXPECT_EQ(profile.Header.GetChannelCountOffset(), -1);
}

TEST_F(CDeviceProfileTest, CertificationText)
{
    CDeviceProfile profile;
    // A default profile has nothing to show.
    EXPECT_EQ(profile.GetCertificationText(), L"No data.");
    profile.SetCertificateNumber(L"N-77");
    profile.Header.CertificateValidUntil = 1767225600;    // 2026-01-01 00:00 UTC
    // Without a date text, the date is written as day.month.year; a given text is used as it
    // stands.
    EXPECT_EQ(profile.GetCertificationText(), L"Verification #N-77, valid until 01.01.2026.");
    EXPECT_EQ(profile.GetCertificationText(L"1 Jan 2026"), L"Verification #N-77, valid until 1 Jan 2026.");
}

TEST_F(CDeviceProfileTest, NamesOfSettingValues)
{
    // Each name function maps a 32-bit setting value to its display text.
    struct Case { std::wstring (*name)(std::uint32_t); std::uint32_t value; const wchar_t* text; };
    // The cases pair known values with the first value past them. The largest 32-bit value also
    // falls to the undefined text.
    const Case cases[] = {
        {CDeviceProfile::GetArchiveModeName, 0, L"Cyclically"},
        {CDeviceProfile::GetArchiveModeName, 1, L"Untill the memory is full"},
        {CDeviceProfile::GetArchiveModeName, 2, L"Mode is not defined"},
        {CDeviceProfile::GetStartTypeName, 2, L"At the specified time"},
        {CDeviceProfile::GetStartTypeName, 3, L"Startup type is not defined"},
        {CDeviceProfile::GetOnOffName, 1, L"ON"},
        {CDeviceProfile::GetOnOffName, 2, L"State is not defined"},
        {CDeviceProfile::GetButtonActionName, 0, L"Only indication"},
        {CDeviceProfile::GetButtonActionName, 3, L"No limits"},
        {CDeviceProfile::GetButtonActionName, 4, L"Actions are not defined"},
        {CDeviceProfile::GetLoggerStateName, 0, L"Off. Logging is not running."},
        {CDeviceProfile::GetLoggerStateName, 5, L"Logging is running. Counting down time of delay alarm."},
        {CDeviceProfile::GetLoggerStateName, 6, L"Calibration"},
        {CDeviceProfile::GetLoggerStateName, 7, L"State is not defined."},
        {CDeviceProfile::GetReportFormatName, 0, L"Text File With Delimiters (*.CSV)"},
        {CDeviceProfile::GetReportFormatName, 1, L"Portable Document Format (*.PDF)"},
        {CDeviceProfile::GetReportFormatName, 2, L"Report format undefined"},
        {CDeviceProfile::GetReportRangeName, 0, L"Since logging starts"},
        {CDeviceProfile::GetReportRangeName, 1, L"Last alarm session"},
        {CDeviceProfile::GetReportRangeName, 0xFFFFFFFF, L"Report range undefined"},
    };
    for (const Case& c : cases) {
        // The expected text labels each case, so a failure names the case.
        SCOPED_TRACE(WideToUtf8(c.text));
        EXPECT_EQ(c.name(c.value), c.text);
    }
    EXPECT_EQ(CDeviceProfile::GetLanguageName(0), L"Russian");
    EXPECT_EQ(CDeviceProfile::GetLanguageName(2), L"English");
    EXPECT_EQ(CDeviceProfile::GetLanguageName(255), L"Language not defined");
    // 255 and -1 both give the undefined name.
    EXPECT_EQ(CDeviceProfile::GetLanguageName(-1), L"Language not defined");
}

}

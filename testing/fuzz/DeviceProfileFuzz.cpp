// Random settings images and profile files through the parsers, the packer and the file loader.
#include "devices/CDeviceProfile.h"
#include "foundation/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ImageBytes(CFile& image)
{
    Bytes bytes(image.GetLength());
    image.SeekToBegin();
    bytes.resize(static_cast<std::size_t>(image.Read(bytes.data(), bytes.size())));
    return bytes;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Mends the input so that most of it passes the header checks and its block offsets point into it, which
// takes the fuzzer into the channel codecs quickly. Images too small for that stay as they are.
void Steer(Bytes& image, std::uint8_t headerVersion)
{
    const std::size_t headerLength = headerVersion == 0 ? 76 : 80;
    if (image.size() < headerLength + 8 * 16 + 24 || image.size() > 0xFFFF)
        return;
    Put16(image, 0, static_cast<std::uint16_t>(image.size()));
    image[2] %= 4;
    image[3] = static_cast<std::uint8_t>(1 + image[3] % 8);
    image[4] = static_cast<std::uint8_t>(image[4] % (image[3] + 1));
    if (image[18] < image[16])
        std::swap(image[16], image[18]);
    image[17] = image[19] = 0;
    if (static_cast<std::int8_t>(image[39]) < static_cast<std::int8_t>(image[38]))
        std::swap(image[38], image[39]);
    for (std::size_t i = 0; i < image[3]; ++i) {
        const std::size_t descriptor = headerLength + 16 * i;
        for (const std::size_t field : {descriptor + 4, descriptor + 8}) {
            const auto offset = static_cast<std::uint16_t>((image[field] | (image[field + 1] << 8)) % image.size());
            Put16(image, field, offset);
            image[field + 2] = image[field + 3] = 0;
        }
    }
}

void FuzzImage(const Bytes& input, std::uint8_t headerVersion, bool steer)
{
    Bytes image = input;
    if (steer)
        Steer(image, headerVersion);
    CDeviceProfile profile;
    profile.Header.Version = headerVersion;
    profile.Image.Write(image.data(), image.size());
    if (!profile.ParseHeader() || !profile.ParseBody())
        return;
    Check(profile.Body.Channels.size() == profile.Body.ChannelBlockCount, "channels after a parse");
    if (!profile.Pack())
        return;
    const Bytes packed = ImageBytes(profile.Image);
    Check(packed.size() == profile.Header.ImageSize, "packed image length");
    // A copy has no image and packs over the bytes the original parsed: the same result.
    CDeviceProfile copy(profile);
    Check(copy.Pack(), "copy packs");
    Check(ImageBytes(copy.Image) == packed, "copy packs the same bytes");
}

// The profile that every file is loaded into: a good image, which a refused file must leave as it is.
CDeviceProfile& Target(Bytes& before)
{
    static CDeviceProfile profile;
    static Bytes image;
    if (image.empty()) {
        image.assign(76 + 16 + 24 + 92 + 16, 0);
        Put16(image, 0, static_cast<std::uint16_t>(image.size()));
        image[2] = 1;
        image[3] = image[4] = 1;
        image[76 + 4] = 76 + 16 + 24;
        image[76 + 8] = 76 + 16 + 24 + 92;
        profile.Image.Write(image.data(), image.size());
        Check(profile.ParseHeader() && profile.ParseBody(), "the target image parses");
    }
    before = image;
    return profile;
}

std::string g_filePath;

void RemoveFile()
{
    ::unlink(g_filePath.c_str());
}

void FuzzFile(const Bytes& input)
{
    static const std::string& path = g_filePath = [] {
        // Memory-backed when the system has it: the loader runs once per input.
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/kelvaro-profile-fuzz-XXXXXX"
                                                              : "/tmp/kelvaro-profile-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        Check(fd >= 0, "temporary file");
        ::close(fd);
        std::atexit(RemoveFile);
        return pattern;
    }();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    Check(fd >= 0 && ::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "file write");
    ::close(fd);

    Bytes before;
    CDeviceProfile& profile = Target(before);
    CDeviceProfile loaded(profile);
    loaded.Image.Write(before.data(), before.size());
    if (!loaded.LoadFromFile(Utf8ToWide(path))) {
        Check(!loaded.GetErrorText().empty(), "a refusal has a reason");
        Check(ImageBytes(loaded.Image) == before, "a refused file leaves the image");
        Check(loaded.Header.ImageSize == profile.Header.ImageSize && loaded.Body.Channels.size() == 1,
              "a refused file leaves header and body");
        return;
    }
    Check(input.size() == 1 + std::size_t{loaded.Header.ImageSize}, "a loaded file holds the whole image");
    Check(ImageBytes(loaded.Image) == Bytes(input.begin() + 1, input.end()), "a loaded file is the image");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const Bytes rest(data + 1, data + size);
    switch (mode % 4) {
    case 0:
        FuzzFile(rest);
        break;
    default:
        FuzzImage(rest, static_cast<std::uint8_t>((mode >> 2) % 3), mode % 4 != 1);
        break;
    }
    return 0;
}

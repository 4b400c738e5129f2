// Random connection settings and texts: whatever Format writes, Parse reads back as the same fields; whatever
// Parse reads, Format writes, and that text reads back the same.
#include "database/CSqlConnectionText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Same(const CSqlConnectionText& a, const CSqlConnectionText& b)
{
    return a.server == b.server && a.database == b.database && a.user == b.user && a.password == b.password
           && a.charset == b.charset && a.dialect == b.dialect;
}

// Formats `settings`; when that is accepted, the text must parse into the same fields. `mustFormat`: the settings
// came from Parse, so Format must take them.
void CheckRoundTrip(const CSqlConnectionText& settings, bool mustFormat)
{
    std::string text;
    std::string error;
    if (!settings.Format(text, error)) {
        if (error.empty() || mustFormat)
            std::abort();
        return;
    }
    CSqlConnectionText parsed;
    if (!parsed.Parse(text, error) || !Same(parsed, settings))
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    CSqlConnectionText settings;
    settings.server = provider.ConsumeRandomLengthString(64);
    settings.database = provider.ConsumeRandomLengthString(64);
    settings.user = provider.ConsumeRandomLengthString(16);
    settings.password = provider.ConsumeRandomLengthString(16);
    settings.charset = provider.ConsumeRandomLengthString(16);
    settings.dialect = provider.ConsumeIntegralInRange(0, 4);
    CheckRoundTrip(settings, false);

    // The rest as a text to read.
    CSqlConnectionText parsed;
    std::string error;
    if (parsed.Parse(provider.ConsumeRemainingBytesAsString(), error))
        CheckRoundTrip(parsed, true);
    else if (error.empty())
        std::abort();
    return 0;
}

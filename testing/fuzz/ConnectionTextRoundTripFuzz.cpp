// Random connection settings and texts: whatever Format writes, Parse reads back as the same fields; whatever
// Parse reads, Format writes, and that text reads back the same.
#include "database/CSqlConnectionText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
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

// Parses `text`; a text read must be written and read back the same, a refusal must say why.
void CheckParse(const std::string& text)
{
    CSqlConnectionText parsed;
    std::string error;
    if (parsed.Parse(text, error))
        CheckRoundTrip(parsed, true);
    else if (error.empty())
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

    // A text of known keys with random values, which raw bytes seldom reach, then the rest as a text to read.
    static const char* const kKeys[] = {"db_name", "user_name", "password", "lc_ctype", "sql_dialect"};
    std::string items;
    for (int count = provider.ConsumeIntegralInRange(0, 6); count > 0; --count) {
        items += kKeys[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
        items += '=' + provider.ConsumeRandomLengthString(32) + ';';
    }
    CheckParse(items);
    CheckParse(provider.ConsumeRemainingBytesAsString());
    return 0;
}

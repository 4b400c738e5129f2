// Tests of where the administrator's password comes from.
#include "database/AdministratorPassword.h"

#include "foundation/ModulePath.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(AdministratorPasswordTest, SettingsOverrideTheDefaultOnlyWithAnActiveKey)
{
    // Only an uncommented sysdba_password key under [MainDB] replaces the default; a missing file,
    // a key in another section or a commented key keep it.
    const struct
    {
        const char* settings;
        const char* password;
    } cases[] = {
        {nullptr, "pondlarix"},
        {"[MainDB]\r\nserver=localhost\r\n", "pondlarix"},
        {"[MainDB]\r\n;sysdba_password=commented\r\n", "pondlarix"},
        {"[Other]\r\nsysdba_password=elsewhere\r\n", "pondlarix"},
        {"[MainDB]\r\nsysdba_password=masterkey\r\n", "masterkey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "no settings.ini");
        TempFolder temp;
        if (c.settings != nullptr)
            temp.Write("settings.ini", c.settings);
        // Points the lookup at the temporary folder, so that the password is read from the
        // settings.ini written there.
        SetProgramFolder(temp.Wide());
        EXPECT_EQ(GetAdministratorPassword(), c.password);
        // Emptied again before `temp` goes out of scope, so later cases and tests do not read this
        // folder.
        SetProgramFolder(L"");
    }
}

}  // namespace

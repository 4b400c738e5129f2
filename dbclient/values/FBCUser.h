// A user account record of the database server's security database.
#pragma once

#include <cstdint>
#include <string>

namespace FBC {

// Filled and read by the service manager; texts in the server's multibyte code page.
class User
{
public:
    std::string userName;
    std::string password;
    std::string firstName;
    std::string middleName;
    std::string lastName;
    std::int32_t userId = 0;
    std::int32_t groupId = 0;

    // Empties the five texts and sets both ids to 0.
    void clear();
};

}

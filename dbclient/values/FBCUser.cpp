// Clearing a user account record.
#include "dbclient/values/FBCUser.h"

namespace FBC {

void User::clear()
{
    *this = User();
}

}

// The user row and its full name.
#include "database/CDBUserDescr.h"

CDBUserDescr::CDBUserDescr(std::int32_t id, const std::wstring& firstName, const std::wstring& secondName,
    const std::wstring& lastName)
    : m_id(id), m_firstName(firstName), m_secondName(secondName), m_lastName(lastName)
{
}

// Clearing m_lastName drops the "<Not logged in>" default, so parts the text does not reach stay
// empty; the parts fill last, first, second.
CDBUserDescr::CDBUserDescr(const std::wstring& fullName) : m_lastName()
{
    std::wstring* const parts[] = {&m_lastName, &m_firstName, &m_secondName};
    std::size_t start = 0;
    for (std::wstring* part : parts) {
        // Stops once the text runs out: "A B" leaves the second name empty, and "A  B" gives "A",
        // "" and "B".
        if (start >= fullName.size())
            return;
        const std::size_t blank = fullName.find(L' ', start);
        if (blank == std::wstring::npos) {
            *part = fullName.substr(start);
            return;
        }
        *part = fullName.substr(start, blank - start);
        start = blank + 1;
    }
}

std::wstring CDBUserDescr::GetFullName() const
{
    std::wstring fullName;
    // Joins in the order last, first, second, so "A B C" split above comes back as "A B C".
    for (const std::wstring* part : {&m_lastName, &m_firstName, &m_secondName}) {
        if (part->empty())
            continue;
        if (!fullName.empty())
            fullName += L' ';
        fullName += *part;
    }
    return fullName;
}

bool CDBUserDescr::IsSameName(const CDBUserDescr& other) const
{
    // Only the joined names count, so ids are ignored and "A B" equals itself split with an empty
    // second name.
    return GetFullName() == other.GetFullName();
}

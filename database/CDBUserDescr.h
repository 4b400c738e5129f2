// CDBUserDescr: a user, a row of USERS with ISGROUP 0.
#pragma once

#include <cstdint>
#include <string>

// Value class; copied freely. The default object stands for nobody logged in.
class CDBUserDescr
{
public:
    CDBUserDescr() = default;
    CDBUserDescr(std::int32_t id, const std::wstring& firstName, const std::wstring& secondName,
        const std::wstring& lastName);
    // Splits "LASTNAME FIRSTNAME SECONDNAME" at single blanks (U+0020): consecutive blanks give empty parts and
    // words after the third are dropped. Id 0; an empty text gives three empty names.
    explicit CDBUserDescr(const std::wstring& fullName);
    CDBUserDescr(const CDBUserDescr&) = default;
    CDBUserDescr& operator=(const CDBUserDescr&) = default;
    virtual ~CDBUserDescr() = default;

    // LASTNAME, FIRSTNAME and SECONDNAME joined by one blank; empty names are left out with their blank.
    std::wstring GetFullName() const;
    // Exact, case-sensitive comparison of the full names.
    bool IsSameName(const CDBUserDescr& other) const;

    std::int32_t m_id = 0;                        // ID
    std::wstring m_firstName;                     // FIRSTNAME
    std::wstring m_secondName;                    // SECONDNAME
    std::wstring m_lastName = L"<Not logged in>"; // LASTNAME
};

// Puts the C library's numbers into a locale that writes ',' as the decimal separator, as a Qt program's
// environment may, and back when it goes.
#pragma once

#include <clocale>
#include <string>

class CommaNumericLocale
{
public:
    CommaNumericLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "uk_UA.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
                m_active = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
    ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    CommaNumericLocale(const CommaNumericLocale&) = delete;
    CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;

    // False when the machine has no such locale installed.
    bool IsActive() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

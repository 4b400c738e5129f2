// CPageParameters: the paper size and margins of a report.
#pragma once

#include "foundation/CArchiveClass.h"

#include <string>

// Sizes in 0.1 mm. Value class; a report owns one.
class CPageParameters : public CArchivable
{
public:
    static const CArchiveClass kArchiveClass;

    // All zero, as run-time creation makes it.
    CPageParameters() = default;
    CPageParameters(int paperWidth, int paperHeight, int margin);

    bool operator==(const CPageParameters& other) const
    {
        return m_paperWidth == other.m_paperWidth && m_paperHeight == other.m_paperHeight
               && m_topMargin == other.m_topMargin && m_bottomMargin == other.m_bottomMargin
               && m_leftMargin == other.m_leftMargin && m_rightMargin == other.m_rightMargin;
    }

    // Empty when every value lies from 0 to kMaxCoordinate and the margins leave at least 1 x 1 to print on;
    // else the values, `where` (" at offset 40") and what was expected.
    std::wstring FindFault(const std::wstring& where = {}) const;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    // Schema 1 holds one margin for all four sides, schema 0 none (they stay as they are).
    void Load(CArchiveReader& archive) override;

    int m_paperWidth = 0;
    int m_paperHeight = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
};

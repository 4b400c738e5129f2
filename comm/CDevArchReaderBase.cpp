// The callback through which a caller follows and cancels an archive download.
#include "comm/CDevArchReaderBase.h"

bool CDevArchReaderBase::OnProgress(std::uint32_t, std::uint32_t)
{
    return true;
}

void CDevArchReaderBase::OnNoAnswer(std::uint32_t, std::uint32_t)
{
}

bool CDevArchReaderBase::IsStopRequested()
{
    return false;
}

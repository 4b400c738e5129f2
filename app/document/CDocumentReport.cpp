// The installed maker of the document's report, and making a report with it.
#include "app/document/CDocumentReport.h"

namespace {

CDocumentReport::Maker& InstalledMaker()
{
    static CDocumentReport::Maker maker;
    return maker;
}

}

void CDocumentReport::InstallMaker(Maker maker)
{
    InstalledMaker() = std::move(maker);
}

std::unique_ptr<CDocumentReport> CDocumentReport::Make()
{
    const Maker& maker = InstalledMaker();
    return maker ? maker() : nullptr;
}

// The running schema updater.
#include "database/CCurrentUpdater.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<CDBUpdateTool*> g_current{nullptr};

}  // namespace

CCurrentUpdater::CCurrentUpdater(CDBUpdateTool& tool)
{
    // exchange stores the tool and returns the previous pointer, so making a second one while
    // another lives fails the assert in debug builds.
    [[maybe_unused]] CDBUpdateTool* previous = g_current.exchange(&tool);
    assert(previous == nullptr && "two schema updates at once");
}

CCurrentUpdater::~CCurrentUpdater()
{
    g_current = nullptr;
}

CDBUpdateTool* CCurrentUpdater::Get()
{
    return g_current;
}

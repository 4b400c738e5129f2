// CCurrentUpdater: the process-wide pointer to the schema updater that is running.
#pragma once

class CDBUpdateTool;

// The start-up code makes one on its stack right before it runs the update and lets it go right after, before
// the tool is destroyed; the script runner's callbacks reach the tool through Get. Only one update may run at
// a time in a process.
class CCurrentUpdater
{
public:
    explicit CCurrentUpdater(CDBUpdateTool& tool);
    ~CCurrentUpdater();
    CCurrentUpdater(const CCurrentUpdater&) = delete;
    CCurrentUpdater& operator=(const CCurrentUpdater&) = delete;

    // The running tool, or null.
    static CDBUpdateTool* Get();
};

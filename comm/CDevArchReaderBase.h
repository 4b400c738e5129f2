// The callback through which a caller follows and cancels an archive download.
#pragma once

#include <cstdint>

// Implemented by whoever shows a download's progress. Called on the downloading worker's thread.
class CDevArchReaderBase
{
public:
    virtual ~CDevArchReaderBase() = default;

    // Records done and records still to read; false cancels the download. The base goes on.
    virtual bool OnProgress(std::uint32_t done, std::uint32_t remaining);
    // The logger left a request of the download unanswered; the download now tries again, this being try
    // `attempt` of `attempts` (the first try counts as 1). The base does nothing.
    virtual void OnNoAnswer(std::uint32_t attempt, std::uint32_t attempts);
    // Whether the caller wants the download to stop. Asked while a reply is awaited and between the packets of
    // one, so that a stop ends the download at once rather than at the next progress report, which then
    // cancels it. The base never does.
    virtual bool IsStopRequested();
};

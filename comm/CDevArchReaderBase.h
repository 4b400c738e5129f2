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
    // A request of the download got no answer within its time-out; the download tries on. The base does
    // nothing.
    virtual void OnNoAnswer();
};

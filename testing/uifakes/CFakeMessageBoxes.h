// Message boxes that record what they were asked to show and answer questions from a script.
#pragma once

#include "devices/CMessageBoxes.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Any thread may ask; a test reads the record after the code under test has returned.
class CFakeMessageBoxes : public CMessageBoxes
{
public:
    struct Box {
        std::wstring text;
        MessageBoxIcon icon;
        bool question;
    };

    void ShowMessage(const std::wstring& text, MessageBoxIcon icon) override;
    // Takes the next scripted answer; No when none is left.
    bool AskYesNo(const std::wstring& text) override;

    // The answers of the next questions, in order.
    void QueueAnswer(bool yes);
    std::vector<Box> Boxes() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::deque<bool> m_answers;
};

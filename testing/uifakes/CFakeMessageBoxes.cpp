/*
 * Appends every message and question to one list under a mutex. Questions are answered from a
 * queue that QueueAnswer fills, oldest answer first.
 */
#include "testing/uifakes/CFakeMessageBoxes.h"

void CFakeMessageBoxes::ShowMessage(const std::wstring& text, MessageBoxIcon icon)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, icon, false});
}

bool CFakeMessageBoxes::AskYesNo(const std::wstring& text)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, MessageBoxIcon::Question, true});
    // A question asked after the queued answers run out is still recorded and gets No.
    if (m_answers.empty())
        return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

void CFakeMessageBoxes::QueueAnswer(bool yes)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(yes);
}

std::vector<CFakeMessageBoxes::Box> CFakeMessageBoxes::Boxes() const
{
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

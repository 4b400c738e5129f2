// The user interface's message boxes, as the device domain asks for them.
#pragma once

#include <string>

enum class MessageBoxIcon { Information, Warning, Error, Question };

// Implemented by the application shell (tests use a recording fake). Any thread may ask: a call from a
// thread other than the user-interface thread is carried to that thread by the implementation, and
// returns once the box is closed.
class CMessageBoxes
{
public:
    virtual ~CMessageBoxes() = default;

    // A box with the text, the icon and an OK button.
    virtual void ShowMessage(const std::wstring& text, MessageBoxIcon icon) = 0;
    // A box with the text, the question icon and Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const std::wstring& text) = 0;
};

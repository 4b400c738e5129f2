// The two label commands: creating a label and deleting one.
#pragma once

class CKelvaroDoc;
class CLabel;
class QWidget;

// Made on the stack by a command; works through the application's rights check, data-access object, program log
// and user events, asks through the shell's hooks and the input-value opener. User-interface thread only.
class CLabelManagerTool
{
public:
    CLabelManagerTool(CKelvaroDoc& document, QWidget* parent) : m_document(document), m_parent(parent) {}

    // Needs DB_CONFIG. Asks for the text until it is new, storable in code page 1251 and stored (a refusal or a
    // failed insert shows its box and asks again with the typed text); false when the user cancels. The new label
    // is appended to the document with hint 10101.
    bool CreateLabel();
    // Needs DB_CONFIG, a label no logger carries now and the user's consent; then deletes the LABEL row (the
    // database takes its link history with it) and removes the label from the document. False when refused, not
    // confirmed or failed (a failure shows 40003 and is reported).
    bool DeleteLabel(CLabel* label);

private:
    void ReportDatabaseFailure();

    CKelvaroDoc& m_document;
    QWidget* m_parent;
};

// Where the device domain finds the user interface: message boxes, application, logic editor, modal wait.
#pragma once

class CApplicationServices;
class CLogicEditor;
class CMessageBoxes;
class CModalWait;

// The application shell installs its implementations at start-up and removes them (null) before they go;
// tests install fakes. Until something is installed, or after null, a built-in stand-in answers: no box
// is shown and every question is answered No, every right is refused, user events and database reports
// go nowhere, there is no program log, database or document, the logic editor does nothing, and the modal
// wait blocks the calling thread until the worker ends. The objects installed must outlive their use;
// the getters may be called from any thread.
class CUserInterface
{
public:
    static void SetMessageBoxes(CMessageBoxes* messageBoxes);
    static void SetApplication(CApplicationServices* application);
    static void SetLogicEditor(CLogicEditor* logicEditor);
    static void SetModalWait(CModalWait* modalWait);

    static CMessageBoxes& MessageBoxes();
    static CApplicationServices& Application();
    static CLogicEditor& LogicEditor();
    static CModalWait& ModalWait();
};

// The main window until the main frame takes its place: titled with the application title, empty.
#pragma once

#include <QMainWindow>

class CPlaceholderMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    CPlaceholderMainWindow();
};

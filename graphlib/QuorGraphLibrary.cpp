// The library's module functions, passed on to its application object when there is one.
#include "graphlib/QuorGraphLibrary.h"

#include "graphlib/CQuorGraphApp.h"

void setRegistryParamsForGraphLibrary(QString regKey, QString profile)
{
    if (CQuorGraphApp* app = CQuorGraphApp::Instance())
        app->SetRegistryParams(regKey, profile);
}

void switchLanguageOfGraphLibrary()
{
    if (CQuorGraphApp* app = CQuorGraphApp::Instance())
        app->SwitchLanguage();
}

// CDBActionDescrList: a list of actions (rights).
#pragma once

#include "database/CDBActionDescr.h"
#include "database/CDBRowList.h"

class CDBActionDescrList : public CDBRowList<CDBActionDescr>
{
};

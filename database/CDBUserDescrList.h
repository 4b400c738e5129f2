// CDBUserDescrList: a list of users.
#pragma once

#include "database/CDBRowList.h"
#include "database/CDBUserDescr.h"

class CDBUserDescrList : public CDBRowList<CDBUserDescr>
{
};

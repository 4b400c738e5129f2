// CDBGroupDescrList: a list of user groups.
#pragma once

#include "database/CDBGroupDescr.h"
#include "database/CDBRowList.h"

class CDBGroupDescrList : public CDBRowList<CDBGroupDescr>
{
};
